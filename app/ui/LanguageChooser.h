#pragma once

#include <functional>
#include <string>

class QCoreApplication;
class QTranslator;

// Which language the window speaks: the language folder of the program folder chosen from the
// user's locale, and Qt's own translations for its dialogs.
class LanguageChooser {
public:
    // The value of an environment variable, empty when it is not set.
    using Environment = std::function<std::string(const char* name)>;
    // Whether the program folder has a language library in the folder of that name.
    using Available = std::function<bool(const std::string& folder)>;

    // As gettext chooses: the list in LANGUAGE (unless the locale is C or POSIX), else the
    // locale of LC_ALL, LC_MESSAGES or LANG, the first one set; for each, the folder "ll_CC",
    // then "ll". "en" when none of them is available.
    static std::string Choose(const Environment& environment, const Available& available);
    // From the process environment and the language libraries of the program folder.
    static std::string Choose();

    // Installs Qt's base translations for the language (Debian's Qt translations package) into
    // the application, which owns the translator; null for English or when none is found.
    static QTranslator* InstallQtTranslations(QCoreApplication& application,
                                              const std::string& language);
};
