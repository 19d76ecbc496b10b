#include "ui/MorvaneApp.h"

#include "media/MediaProbe.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"

MorvaneApp::MorvaneApp(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(ProgramIcon::Get());
    // Ties the window to its desktop entry and metainfo, which are named by the same id.
    setDesktopFileName(QStringLiteral(MORVANE_APP_ID));
}

int MorvaneApp::InitInstance() {
    MediaProbe::GetInstance()->Initialise();
    // However the window ends (Enter, Escape, the close box, capture mode), the same way out.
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
