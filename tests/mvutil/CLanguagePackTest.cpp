#include <gtest/gtest.h>

#include "mvutil/CLanguagePack.h"
#include "support/ProgramFolder.h"

namespace {

// A program folder with the shipped English library in en/ and a second copy of it in de/.
void RunInsideFolderWithLanguages() {
    ProgramFolder folder;
    folder.AddFromBuild("en/MVLanguage.so");
    folder.Copy(std::string(MORVANE_BIN_DIR) + "/en/MVLanguage.so", "de/MVLanguage.so");
    EXPECT_EQ(folder.RunCurrentTest(), 0);
}

}  // namespace

TEST(CLanguagePackTest, ReadsTheTextsOfTheLanguageFolder) {
    if (!ProgramFolder::IsInside()) {
        RunInsideFolderWithLanguages();
        return;
    }
    CLanguagePack* pack = CLanguagePack::GetInstance();
    EXPECT_EQ(CLanguagePack::m_language, "en");
    EXPECT_EQ(pack->GetValueString(10000), "Morvane Video Converter");
    EXPECT_EQ(pack->GetValueString(10025), "Converting... %d%%");
    EXPECT_EQ(pack->GetValueString(10006), "") << "an id without a text";
    EXPECT_EQ(pack->GetValueString(9999), "");
    EXPECT_EQ(pack->GetValueString(11000), "");
    EXPECT_EQ(CLanguagePack::GetInstance(), pack);
    CLanguagePack::Release();
}

TEST(CLanguagePackTest, LanguageChosenBeforeTheFirstUseOnly) {
    if (!ProgramFolder::IsInside()) {
        RunInsideFolderWithLanguages();
        return;
    }
    CLanguagePack::SetLanguage("xx");
    EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10000), "") << "no library in xx/";
    CLanguagePack::SetLanguage("de");
    EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10000), "")
        << "the built pack keeps its texts";
    CLanguagePack::Release();
    EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10000), "Morvane Video Converter");
    CLanguagePack::Release();
}

TEST(CLanguagePackTest, MissingLibraryGivesEmptyTexts) {
    // The test program's own folder has no language library.
    CLanguagePack::SetLanguage("en");
    CLanguagePack* pack = CLanguagePack::GetInstance();
    for (int id : {9999, 10000, 10033, 10999, 11000}) {
        EXPECT_EQ(pack->GetValueString(id), "") << id;
    }
    CLanguagePack::Release();
}
