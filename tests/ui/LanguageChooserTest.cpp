/*
 * Checks LanguageChooser against gettext's rules for picking a language from the locale variables,
 * limited to the language folders present, and checks that Qt's own dialog strings follow the
 * chosen language. The table cases run Choose on a fake environment and folder set. The last test
 * uses the real process environment and a program folder built from the language libraries.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <map>
#include <set>

#include "support/ProgramFolder.h"
#include "support/ScopedEnv.h"
#include "ui/LanguageChooser.h"

namespace {

// Unset names read as an empty string, and a folder counts as present only when it is in the set,
// so no real environment or files are touched.
std::string ChooseFrom(const std::map<std::string, std::string>& environment,
                       const std::set<std::string>& folders = {"en", "de", "fr"}) {
    return LanguageChooser::Choose(
        [&](const char* name) {
            const auto found = environment.find(name);
            return found == environment.end() ? std::string() : found->second;
        },
        [&](const std::string& folder) { return folders.count(folder) != 0; });
}

}  // namespace

TEST(LanguageChooserTest, ChoosesFromTheLocaleAsGettextDoes) {
    const struct {
        std::map<std::string, std::string> environment;
        std::string expected;
    } cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
        {{{"LANG", "fr_CA.UTF-8@euro"}}, "fr"},
        {{{"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LANG", "xx"}}, "en"},
        {{}, "en"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}},
         "en"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, "fr"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja:it_IT:fr_FR"}}, "fr"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja"}}, "de"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, "de"},
        // gettext ignores LANGUAGE under the C locale.
        {{{"LANG", "C"}, {"LANGUAGE", "de"}}, "en"},
        {{{"LANGUAGE", "de"}}, "en"},
        {{{"LANG", "../../etc"}}, "en"},
    };
    // The cases show the order: LC_ALL over LC_MESSAGES over LANG, then LANGUAGE's colon list
    // tried left to right for a present folder, so ja:it_IT:fr_FR skips ja and it to give fr. With
    // no match the locale's language is used, and a C, POSIX, unknown or path-like value gives en.
    for (const auto& c : cases) {
        std::string described;
        for (const auto& [name, value] : c.environment) {
            described += name + "=" + value + " ";
        }
        EXPECT_EQ(ChooseFrom(c.environment), c.expected) << described;
    }
    // A country's own folder comes before the language's.
    EXPECT_EQ(ChooseFrom({{"LANG", "pt_BR.UTF-8"}}, {"en", "pt", "pt_BR"}), "pt_BR");
    // pt_PT has no folder of its own, so it falls back to pt.
    EXPECT_EQ(ChooseFrom({{"LANG", "pt_PT.UTF-8"}}, {"en", "pt", "pt_BR"}), "pt");
}

// Qt's own dialogs follow the window's language through Debian's Qt translations.
TEST(LanguageChooserTest, QtDialogsFollowTheLanguage) {
    const auto cancel = [] {
        return QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString();
    };
    // English installs no translator, so nullptr comes back and the strings stay as written.
    EXPECT_EQ(LanguageChooser::InstallQtTranslations(*QCoreApplication::instance(), "en"), nullptr);
    EXPECT_EQ(cancel(), "Cancel");
    for (const auto& [language, expected] :
         {std::pair<std::string, std::string>{"de", "Abbrechen"}, {"fr", "Annuler"}}) {
        QTranslator* translator =
            LanguageChooser::InstallQtTranslations(*QCoreApplication::instance(), language);
        ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is missing";
        EXPECT_EQ(cancel(), expected);
        // The translator is removed before it is deleted, so the next language and the final check
        // see untranslated text again; the caller owns it.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    EXPECT_EQ(cancel(), "Cancel");
}

// The process's own locale, against the language libraries of the program folder.
TEST(LanguageChooserTest, ChoosesAmongTheProgramFoldersLanguages) {
    ProgramFolder folder;
    for (const char* language : {"en", "de", "fr"}) {
        folder.AddFromBuild(std::string(language) + "/MVLanguage.so");
    }
    folder.MakeCurrent();
    // With these empty, LANG alone decides, as the table's empty LANGUAGE case shows; a traversing
    // name or an empty LANG still gives en.
    const ScopedEnv noList("LANGUAGE", "");
    const ScopedEnv noAll("LC_ALL", "");
    const ScopedEnv noMessages("LC_MESSAGES", "");
    for (const auto& [locale, expected] : {std::pair<std::string, std::string>{"de_DE.UTF-8", "de"},
                                           {"fr_FR.UTF-8", "fr"},
                                           {"sv_SE.UTF-8", "en"},
                                           {"de/../../etc", "en"},
                                           {"", "en"}}) {
        const ScopedEnv lang("LANG", locale);
        EXPECT_EQ(LanguageChooser::Choose(), expected) << locale;
    }
}
