#pragma once

#include <QApplication>
#include <string>
#include <vector>

// The program: prepares the media libraries and the user's language, runs the main window
// until it closes, and ends. Every start shows a window of its own; files named on the
// command line ("Open with") are offered to it as sources.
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

    // The files among the program's arguments (the first is the program itself), as full
    // paths in their order: options (after Qt took its own) are skipped up to "--", and
    // file:// URLs become local paths.
    static std::vector<std::string> GetStartFiles(const QStringList& arguments);
};
