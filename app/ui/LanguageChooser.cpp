/*
 * Picks the language folder from the environment the way gettext does, with the environment and
 * the folder check passed in so the choice can be tried on any input. The no-argument overload
 * reads the process environment and looks for a language library in the program folder;
 * InstallQtTranslations then loads the matching Qt base catalogue.
 */
#include "ui/LanguageChooser.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <sstream>
#include <vector>

#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"

namespace {

constexpr const char* kFallbackLanguage = "en";

// The folders a locale name may stand for, the most precise first: "de_AT.UTF-8@euro" gives
// "de_AT" and "de"; C and POSIX give none.
std::vector<std::string> FoldersOf(const std::string& locale) {
    // Encoding and modifier are cut off first; a locale of only ".UTF-8" leaves an empty name and
    // gives no folders.
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return {};
    }
    std::vector<std::string> folders{name};
    const auto underscore = name.find('_');
    // A leading underscore has no language part, so "_X" stands alone.
    if (underscore != std::string::npos && underscore > 0) {
        folders.push_back(name.substr(0, underscore));
    }
    return folders;
}

}  // namespace

std::string LanguageChooser::Choose(const Environment& environment, const Available& available) {
    std::string locale;
    // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name);
        if (!locale.empty()) {
            break;
        }
    }
    // Example: LANGUAGE "fr_CA:pt" with LANG "de_DE.UTF-8" gives fr_CA, fr, pt, de_DE, de, tried
    // in that order. With LANG "C" the list is empty and the result is "en".
    const std::vector<std::string> localeFolders = FoldersOf(locale);
    std::vector<std::string> candidates;
    // gettext reads LANGUAGE only when the locale itself is not C.
    if (!localeFolders.empty()) {
        std::istringstream list(environment("LANGUAGE"));
        for (std::string entry; std::getline(list, entry, ':');) {
            for (const std::string& folder : FoldersOf(entry)) {
                candidates.push_back(folder);
            }
        }
    }
    candidates.insert(candidates.end(), localeFolders.begin(), localeFolders.end());
    for (const std::string& folder : candidates) {
        if (available(folder)) {
            return folder;
        }
    }
    return kFallbackLanguage;
}

std::string LanguageChooser::Choose() {
    return Choose([](const char* name) { return qEnvironmentVariable(name).toStdString(); },
                  [](const std::string& folder) {
                      // A folder name from the environment never leaves the program folder.
                      return folder.find('/') == std::string::npos && folder != "." &&
                             folder != ".." &&
                             CFileUtil::GetIsFileExist(CAppUtil::GetAppPath() + "/" + folder +
                                                       "/MVLanguage.so") != 0;
                  });
}

QTranslator* LanguageChooser::InstallQtTranslations(QCoreApplication& application,
                                                    const std::string& language) {
    // English needs no Qt translation, so nothing is loaded.
    if (language == kFallbackLanguage) {
        return nullptr;
    }
    auto* translator = new QTranslator(&application);
    // Looks for qtbase_<language> in Qt's translations folder. If loading or installing fails, the
    // translator is freed, so the application keeps no unused one.
    if (!translator->load(QLocale(QString::fromStdString(language)), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
