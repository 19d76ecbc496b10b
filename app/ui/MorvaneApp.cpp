#include "ui/MorvaneApp.h"

#include "media/MediaProbe.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"

MorvaneApp::MorvaneApp(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(ProgramIcon::Get());
}

int MorvaneApp::InitInstance() {
    MediaProbe::GetInstance()->Initialise();
    // However the window ends (Escape, the close box, capture mode), the same way out.
    MainWindow window;
    window.exec();
    return 0;
}

int MorvaneApp::ExitInstance() {
    return 0;
}

int MorvaneApp::Run() {
    InitInstance();
    return ExitInstance();
}
