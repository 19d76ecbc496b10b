#include "ui/MorvaneApp.h"

#include <QTimer>
#include <QUrl>

#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLanguagePack.h"
#include "ui/LanguageChooser.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"

MorvaneApp::MorvaneApp(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(ProgramIcon::Get());
    // Ties the window to its desktop entry and metainfo, which are named by the same id.
    setDesktopFileName(QStringLiteral(MORVANE_APP_ID));
}

int MorvaneApp::InitInstance() {
    MediaProbe::GetInstance()->Initialise();
    const std::string language = LanguageChooser::Choose();
    CLanguagePack::SetLanguage(language);
    LanguageChooser::InstallQtTranslations(*this, language);
    // However the window ends (Escape, the close box, capture mode), the same way out.
    MainWindow window;
    const std::vector<std::string> files = GetStartFiles(arguments());
    if (!files.empty()) {
        // Once the window runs, so that any message stands in front of it.
        QTimer::singleShot(0, &window, [&window, files] { window.OpenStartFiles(files); });
    }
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

std::vector<std::string> MorvaneApp::GetStartFiles(const QStringList& arguments) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith(QLatin1Char('-')))) {
            continue;
        }
        const QUrl url(argument);
        const QString path = argument.startsWith(QLatin1String("file:")) && url.isLocalFile()
                                 ? url.toLocalFile()
                                 : argument;
        files.push_back(CFileUtil::GetFullPath(path.toStdString()));
    }
    return files;
}
