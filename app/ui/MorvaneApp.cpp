#include "ui/MorvaneApp.h"

#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"
#include "ui/WindowObjects.h"

MorvaneApp::MorvaneApp(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(ProgramIcon::Get());
}

int MorvaneApp::InitInstance() {
    // Every process-wide object, created here and released after the window has gone.
    const WindowObjects objects;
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
