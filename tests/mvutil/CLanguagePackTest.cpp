/*
 * Checks CLanguagePack, one shared pack of texts by numeric id loaded from MVLanguage.so in a
 * language folder under the program folder. The pack is built on the first GetInstance call from
 * the language SetLanguage set at that moment, with en when it was empty. Later SetLanguage calls
 * change nothing until Release drops the pack. The fixture resets both before and after each test,
 * so no test sees another's pack.
 */
#include <gtest/gtest.h>

#include "mvutil/CLanguagePack.h"
#include "support/ProgramFolder.h"

namespace {

// The process's program folder holds the shipped English library in en/ and a second copy of it
// in de/; each test starts and ends without a pack and with no language chosen.
class CLanguagePackTest : public testing::Test {
protected:
    CLanguagePackTest() {
        m_folder.AddFromBuild("en/MVLanguage.so");
        // de holds a copy of the English library, so once the pack is released and rebuilt for de
        // it reads the English title.
        m_folder.Copy(std::string(MORVANE_BIN_DIR) + "/en/MVLanguage.so", "de/MVLanguage.so");
        m_folder.MakeCurrent();
        CLanguagePack::Release();
        CLanguagePack::SetLanguage("");
    }
    ~CLanguagePackTest() override {
        CLanguagePack::Release();
        CLanguagePack::SetLanguage("");
    }

    ProgramFolder m_folder;
};

}  // namespace

TEST_F(CLanguagePackTest, ReadsTheTextsOfTheLanguageFolder) {
    CLanguagePack* pack = CLanguagePack::GetInstance();
    // An empty language falls back to en when the pack is built.
    EXPECT_EQ(CLanguagePack::m_language, "en");
    EXPECT_EQ(pack->GetValueString(10000), "Morvane Video Converter");
    EXPECT_EQ(pack->GetValueString(10025), "Converting... %d%%");
    // Ids outside the library's range, or without a text, read as an empty string rather than
    // failing.
    EXPECT_EQ(pack->GetValueString(10006), "") << "an id without a text";
    EXPECT_EQ(pack->GetValueString(9999), "");
    EXPECT_EQ(pack->GetValueString(11000), "");
    EXPECT_EQ(CLanguagePack::GetInstance(), pack);
}

TEST_F(CLanguagePackTest, LanguageChosenBeforeTheFirstUseOnly) {
    CLanguagePack::SetLanguage("xx");
    EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10000), "") << "no library in xx/";
    CLanguagePack::SetLanguage("de");
    EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10000), "")
        << "the built pack keeps its texts";
    CLanguagePack::Release();
    // Release drops the xx pack; the next GetInstance picks up the de set earlier and loads its
    // copy.
    EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10000), "Morvane Video Converter");
}

TEST_F(CLanguagePackTest, MissingLibraryGivesEmptyTexts) {
    // With an empty program folder no library loads, and every id, inside or outside the range,
    // reads empty.
    ProgramFolder empty;
    empty.MakeCurrent();
    CLanguagePack::SetLanguage("en");
    CLanguagePack* pack = CLanguagePack::GetInstance();
    for (int id : {9999, 10000, 10033, 10999, 11000}) {
        EXPECT_EQ(pack->GetValueString(id), "") << id;
    }
}
