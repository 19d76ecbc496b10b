#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "profiles/CatalogueFile.h"
#include "profiles/ProfileCatalogue.h"
#include "support/TempDir.h"

TEST(CatalogueFileTest, RoundTripWarnsOfAProfileWithoutExtension) {
    TempDir dir;
    const std::string xml = dir.Write("pfile.xml", R"(<config><pfile>
        <item title="kept" type="audio"><parameter name="extension" value="mp3"/></item>
        <item title="bare" type="audio"/>
    </pfile></config>)");
    int profiles = 0;
    std::vector<std::string> warnings;
    ASSERT_EQ(CatalogueFile::Encode(xml, dir.File("pfile.cf"), profiles, warnings),
              CatalogueFile::OK);
    EXPECT_EQ(profiles, 2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"bare\""), std::string::npos);

    ProfileCatalogue catalogue;
    EXPECT_EQ(catalogue.Load(dir.File("pfile.cf")), ProfileCatalogue::LOAD_OK);
    EXPECT_EQ(catalogue.GetItemParameter("kept", "extension"), "mp3");
    std::string plain;
    ASSERT_EQ(CatalogueFile::Decode(dir.File("pfile.cf"), plain), CatalogueFile::OK);
    std::ifstream source(xml);
    EXPECT_EQ(plain, std::string(std::istreambuf_iterator<char>(source), {}));
}

// The program keeps only the first profile of a title; the author hears of every other one.
TEST(CatalogueFileTest, WarnsOfEachProfileWhoseTitleIsTaken) {
    TempDir dir;
    const std::string xml = dir.Write("pfile.xml", R"(<config><PFile>
        <item title="same"><parameter name="extension" value="mp4"/></item>
        <item title="Same"><parameter name="extension" value="mp4"/></item>
        <item title="same"><parameter name="extension" value="mkv"/></item>
        <Item title="same"/>
        <item title="same"><parameter name="extension" value="avi"/></item>
    </PFile></config>)");
    int profiles = 0;
    std::vector<std::string> warnings;
    ASSERT_EQ(CatalogueFile::Check(xml, profiles, warnings), CatalogueFile::OK);
    EXPECT_EQ(profiles, 2);
    ASSERT_EQ(warnings.size(), 2u);
    for (const std::string& warning : warnings) {
        EXPECT_NE(warning.find("\"same\""), std::string::npos) << warning;
    }
}

TEST(CatalogueFileTest, RefusalsLeaveTheDestinationAlone) {
    TempDir dir;
    const std::string existing = dir.Write("old.cf", "old");
    const struct {
        std::string source;
        int result;
    } cases[] = {
        {dir.Write("broken.xml", "<config><pfile></config>"), CatalogueFile::NOT_XML},
        {dir.File("missing.xml"), CatalogueFile::NOT_XML},
        {dir.Write("root.xml", "<Config/>"), CatalogueFile::WRONG_ROOT},
    };
    for (const auto& c : cases) {
        int profiles = -1;
        std::vector<std::string> warnings;
        EXPECT_EQ(CatalogueFile::Encode(c.source, existing, profiles, warnings), c.result)
            << c.source;
        EXPECT_EQ(profiles, 0);
        EXPECT_FALSE(CatalogueFile::DescribeResult(c.result).empty());
    }
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");

    int profiles = 0;
    std::vector<std::string> warnings;
    const std::string good = dir.Write("good.xml", "<config/>");
    EXPECT_EQ(CatalogueFile::Encode(good, dir.File("no-such-folder/pfile.cf"), profiles, warnings),
              CatalogueFile::CANNOT_WRITE);
    std::string plain = "unchanged";
    EXPECT_EQ(CatalogueFile::Decode(existing, plain), CatalogueFile::NOT_SCRAMBLED);
    EXPECT_EQ(plain, "unchanged");
}
