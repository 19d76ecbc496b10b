#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "mvutil/CLanguagePack.h"
#include "support/ProgramFolder.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

constexpr int kFirstTextId = 10000;
constexpr int kLastTextId = 10999;

std::vector<std::string> Languages() {
    std::vector<std::string> languages;
    std::istringstream list(MORVANE_LANGUAGES);
    for (std::string language; std::getline(list, language, ',');) {
        languages.push_back(language);
    }
    return languages;
}

// Every text of the language's library, by id, read as the window reads them.
std::map<int, std::string> TextsOf(const std::string& language) {
    CLanguagePack::SetLanguage(language);
    std::map<int, std::string> texts;
    for (int id = kFirstTextId; id <= kLastTextId; ++id) {
        const std::string text = CLanguagePack::GetInstance()->GetValueString(id);
        if (!text.empty()) {
            texts.emplace(id, text);
        }
    }
    CLanguagePack::Release();
    CLanguagePack::SetLanguage("");
    return texts;
}

// The placeholders of a text: printf conversions in their order, or Qt's numbered %1, %2...
// in any order, since a translation may move them.
std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> found;
    const bool numbered = std::regex_search(text, std::regex("%[1-9]"));
    const std::regex placeholder(numbered ? "%[1-9][0-9]*" : "%[-+#0]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
         it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    if (numbered) {
        std::sort(found.begin(), found.end());
    }
    return found;
}

// options: "" for the text table, "--ids" for the header of the named ids.
int RunPotexts(const std::string& catalogue, const std::string& output,
               const std::string& options = "") {
    const std::string command = std::string(POTEXTS_PATH) + " " + options + " '" + catalogue +
                                "' '" + output + "' 2>/dev/null";
    return RunShell(command).status;
}

}  // namespace

// German and French are shipped complete: every id English has is in every language's
// library, with a text of its own and the same placeholders.
TEST(LanguagesTest, EveryTextIdIsInEveryLanguage) {
    ProgramFolder folder;
    for (const std::string& language : Languages()) {
        folder.AddFromBuild(language + "/MVLanguage.so");
    }
    folder.MakeCurrent();
    const std::vector<std::string> languages = Languages();
    ASSERT_GE(languages.size(), 3u);
    const std::map<int, std::string> english = TextsOf("en");
    ASSERT_GE(english.size(), 55u);
    EXPECT_EQ(english.at(10000), "Morvane Video Converter");
    for (const std::string& language : languages) {
        const std::map<int, std::string> texts = TextsOf(language);
        for (const auto& [id, text] : english) {
            ASSERT_TRUE(texts.count(id)) << language << " lacks " << id;
            EXPECT_EQ(Placeholders(texts.at(id)), Placeholders(text)) << language << " " << id;
        }
        EXPECT_EQ(texts.size(), english.size()) << language << " has ids English lacks";
    }
    EXPECT_EQ(TextsOf("de").at(10007), "Umwandeln");
    EXPECT_EQ(TextsOf("fr").at(10007), "Convertir");
}

// The catalogues are complete as translators see them too: no entry untranslated or fuzzy.
TEST(LanguagesTest, CataloguesHaveNoUntranslatedOrFuzzyEntries) {
    for (const std::string& language : Languages()) {
        if (language == "en") {
            continue;  // the source language: its msgids are the texts
        }
        const std::string catalogue = std::string(LANG_DIR) + "/" + language + ".po";
        const std::string command = "msgfmt --check --statistics -o /dev/null '" + catalogue +
                                    "' 2>&1 | grep -E 'untranslated|fuzzy'";
        const ShellRun run = RunShell(command);
        EXPECT_NE(run.status, 0) << catalogue << "\n" << run.output;
    }
}

// The generator refuses a catalogue it cannot turn into a table whole, and an untranslated or
// fuzzy entry shows the English text.
TEST(LanguagesTest, GeneratorRefusesBrokenCataloguesAndFallsBackToEnglish) {
    TempDir folder;
    const std::string header =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    const struct {
        const char* name;
        std::string entries;
    } broken[] = {
        {"no id", "msgid \"Yes\"\nmsgstr \"Ja\"\n"},
        {"id out of range", "msgctxt \"9999\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\n"},
        {"id not a number", "msgctxt \"100x3\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\n"},
        {"id twice",
         "msgctxt \"10033\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\n\nmsgctxt \"10033\"\nmsgid "
         "\"No\"\nmsgstr \"Nein\"\n"},
        {"no msgstr", "msgctxt \"10033\"\nmsgid \"Yes\"\n"},
        {"stray line", "msgctxt \"10033\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\nJa\n"},
        {"the plural rule's id", "msgctxt \"10999\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\n"},
        {"empty", ""},
    };
    for (const auto& c : broken) {
        const std::string table = folder.File("table.inc");
        std::remove(table.c_str());
        EXPECT_EQ(RunPotexts(folder.Write("broken.po", header + c.entries), table), 1) << c.name;
        EXPECT_EQ(ReadFile(table), "") << c.name;
    }

    const std::string good = folder.Write(
        "good.po",
        header +
            "msgctxt \"10001\"\nmsgid \"Source\"\nmsgstr \"\"\n\n"
            "#, fuzzy\nmsgctxt \"10002\"\nmsgid \"Browse\"\nmsgstr \"Blättern\"\n\n"
            "#. a comment\n#, c-format\nmsgctxt \"10025\"\nmsgid \"Converting... %d%%\"\n"
            "msgstr \"\"\n\"Umwandlung \\\"läuft\\\"\\n\"\n\"%d %%\"\n");
    ASSERT_EQ(RunPotexts(good, folder.File("good.inc")), 0);
    const std::string table = ReadFile(folder.File("good.inc"));
    EXPECT_NE(table.find("{10001, \"Source\"},\n"), std::string::npos) << table;
    EXPECT_NE(table.find("{10002, \"Browse\"},\n"), std::string::npos) << table;
    EXPECT_NE(table.find("{10025, \"\" \"Umwandlung \\\"läuft\\\"\\n\" \"%d %%\"},\n"),
              std::string::npos)
        << table;
}

// The code's names for the ids come from the English catalogue, whatever other comments and
// flags an entry has and whether or not a blank line ends the entry before.
TEST(LanguagesTest, GeneratorNamesTheIdsFromTheCatalogue) {
    TempDir folder;
    const std::string header =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    const std::string named = folder.Write(
        "named.po", header +
                        "#. The percentage done.\n#. name: kProgressFormat\n#, c-format\n"
                        "msgctxt \"10025\"\nmsgid \"Converting... %d%%\"\nmsgstr \"\"\n"
                        "#. name: kCaptionText\nmsgctxt \"10000\"\nmsgid \"Title\"\nmsgstr \"\"\n\n"
                        "msgctxt \"10001\"\nmsgid \"Unnamed\"\nmsgstr \"\"\n");
    const std::string ids = folder.File("TextId.h");
    ASSERT_EQ(RunPotexts(named, ids, "--ids"), 0);
    const std::string text = ReadFile(ids);
    const auto caption = text.find("inline constexpr int kCaptionText = 10000;\n");
    const auto progress = text.find("inline constexpr int kProgressFormat = 10025;\n");
    ASSERT_NE(caption, std::string::npos) << text;
    ASSERT_NE(progress, std::string::npos) << text;
    EXPECT_LT(caption, progress) << "in the order of the ids";
    EXPECT_EQ(text.find("10001"), std::string::npos) << "an entry without a name gets none";
    EXPECT_NE(text.find("namespace TextId {"), std::string::npos) << text;

    const struct {
        const char* name;
        std::string entries;
    } broken[] = {
        {"not an identifier", "#. name: 10000\nmsgctxt \"10000\"\nmsgid \"A\"\nmsgstr \"\"\n"},
        {"lower case", "#. name: kcaption\nmsgctxt \"10000\"\nmsgid \"A\"\nmsgstr \"\"\n"},
        {"name twice",
         "#. name: kText\nmsgctxt \"10000\"\nmsgid \"A\"\nmsgstr \"\"\n\n"
         "#. name: kText\nmsgctxt \"10001\"\nmsgid \"B\"\nmsgstr \"\"\n"},
    };
    for (const auto& c : broken) {
        std::remove(ids.c_str());
        EXPECT_EQ(RunPotexts(folder.Write("broken.po", header + c.entries), ids, "--ids"), 1)
            << c.name;
        EXPECT_EQ(ReadFile(ids), "") << c.name;
    }
}

// A count takes the form its language's rule gives it: French counts 0 with 1, English and
// German with the many.
TEST(LanguagesTest, CountsTakeTheLanguagesPluralForm) {
    ProgramFolder folder;
    for (const std::string& language : Languages()) {
        folder.AddFromBuild(language + "/MVLanguage.so");
    }
    folder.MakeCurrent();
    // The list's offer of the files a last window left.
    constexpr int kOffer = 10319;
    const struct {
        const char* language;
        long count;
        const char* begins;
    } cases[] = {
        {"en", 0, "%1 files "},   {"en", 1, "%1 file "},    {"en", 2, "%1 files "},
        {"de", 0, "%1 Dateien "}, {"de", 1, "%1 Datei "},   {"de", 21, "%1 Dateien "},
        {"fr", 0, "%1 fichier "}, {"fr", 1, "%1 fichier "}, {"fr", 2, "%1 fichiers "},
    };
    for (const auto& c : cases) {
        CLanguagePack::SetLanguage(c.language);
        const std::string text = CLanguagePack::GetInstance()->GetPluralString(kOffer, c.count);
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << c.language << " " << c.count << ": " << text;
        EXPECT_EQ(text.find('\x1f'), std::string::npos) << text;
        CLanguagePack::Release();
    }
    CLanguagePack::SetLanguage("");
    // A text without forms is whole.
    CLanguagePack::SetLanguage("en");
    EXPECT_EQ(CLanguagePack::GetInstance()->GetPluralString(10007, 2), "Convert");
    CLanguagePack::Release();
    CLanguagePack::SetLanguage("");
}
