#pragma once

#include <QApplication>

// The program: prepares the media libraries, runs the main window until it closes, and ends.
// Every start shows a window of its own; the command line is not read.
class MorvaneApp : public QApplication {
    Q_OBJECT

public:
    MorvaneApp(int& argc, char** argv);

    // Runs the main window modally; the window, with its conversion controller and settings,
    // is gone when this returns. Always 0, which ends the program.
    int InitInstance();
    // The exit code of the process.
    int ExitInstance();
    // InitInstance, then ExitInstance.
    int Run();
};
