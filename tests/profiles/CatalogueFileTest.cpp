#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "profiles/CatalogueFile.h"
#include "profiles/ProfileCatalogue.h"
#include "support/ResultFamily.h"
#include "support/TempDir.h"

#include <pugixml.hpp>

TEST(CatalogueFileTest, ResultsKeepTheirValuesAndTexts) {
    using R = CatalogueFile::Result;
    ExpectResultFamily<R>({{R::Ok, 0},
                           {R::NotXml, -1},
                           {R::WrongRoot, -2},
                           {R::CannotWrite, -3},
                           {R::NotScrambled, -4},
                           {R::NotAFile, -5},
                           {R::TooLarge, -6},
                           {R::BadValue, -7}},
                          CatalogueFile::Describe);
}

TEST(CatalogueFileTest, RoundTripWarnsOfAProfileWithoutExtension) {
    TempDir dir;
    const std::string xml = dir.Write("pfile.xml", R"(<config><pfile>
        <item title="kept" type="audio"><parameter name="extension" value="mp3"/></item>
        <item title="bare" type="audio"/>
    </pfile></config>)");
    int profiles = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    ASSERT_EQ(CatalogueFile::Encode(xml, dir.File("pfile.cf"), profiles, warnings, errors),
              CatalogueFile::Result::Ok);
    EXPECT_EQ(profiles, 2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"bare\""), std::string::npos);

    ProfileCatalogue catalogue;
    EXPECT_EQ(catalogue.Load(dir.File("pfile.cf")), ProfileCatalogue::LoadResult::Ok);
    EXPECT_EQ(catalogue.GetItemParameter("kept", "extension"), "mp3");
    std::string plain;
    ASSERT_EQ(CatalogueFile::Decode(dir.File("pfile.cf"), plain), CatalogueFile::Result::Ok);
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
    std::vector<std::string> errors;
    ASSERT_EQ(CatalogueFile::Check(xml, profiles, warnings, errors), CatalogueFile::Result::Ok);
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
        CatalogueFile::Result result;
    } cases[] = {
        {dir.Write("broken.xml", "<config><pfile></config>"), CatalogueFile::Result::NotXml},
        {dir.File("missing.xml"), CatalogueFile::Result::NotXml},
        {dir.Write("root.xml", "<Config/>"), CatalogueFile::Result::WrongRoot},
        {dir.Write("bad.xml", R"(<config><pfile><item title="t">
             <parameter name="format" value="tee"/></item></pfile></config>)"),
         CatalogueFile::Result::BadValue},
        {dir.Str(), CatalogueFile::Result::NotAFile},
        {"/dev/zero", CatalogueFile::Result::NotAFile},
        {dir.Write("huge.xml", "<config>" + std::string(16u << 20, ' ') + "</config>"),
         CatalogueFile::Result::TooLarge},
    };
    for (const auto& c : cases) {
        int profiles = -1;
        std::vector<std::string> warnings;
        std::vector<std::string> errors;
        EXPECT_EQ(CatalogueFile::Encode(c.source, existing, profiles, warnings, errors), c.result)
            << c.source;
        EXPECT_EQ(profiles, 0);
    }
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");

    int profiles = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    const std::string good = dir.Write("good.xml", "<config/>");
    EXPECT_EQ(CatalogueFile::Encode(good, dir.File("no-such-folder/pfile.cf"), profiles, warnings,
                                    errors),
              CatalogueFile::Result::CannotWrite);
    std::string plain = "unchanged";
    EXPECT_EQ(CatalogueFile::Decode(existing, plain), CatalogueFile::Result::NotScrambled);
    EXPECT_EQ(CatalogueFile::Decode("/dev/zero", plain), CatalogueFile::Result::NotAFile);
    EXPECT_EQ(plain, "unchanged");
}

// Values that would split into further words, options or filters are refused by the check, which
// names the profile and the key; the builder's own words and plain values pass.
TEST(CatalogueFileTest, RefusesValuesThatCouldInjectWords) {
    struct Row {
        const char* key;
        const char* value;
        bool accepted;
    };
    const Row rows[] = {
        // The attacks seen: extra words through a value, a second output, a file to read.
        {"aspect", "4:3 -padtop 2 -padcolor black,metadata=mode=print:file=x", false},
        {"videocompression", "libx264 extra.mp4", false},
        {"additional", "-i /etc/shadow", false},
        {"additional", "-vf movie=/etc/passwd", false},
        {"additional", "-af amovie=x.wav", false},
        {"additional", "-filter_complex anullsrc", false},
        {"additional", "-passlogfile /tmp/x", false},
        {"additional", "-x264-params stats=/tmp/x.log", false},
        {"additional", "-x265-params analysis-save=/tmp/a", false},
        {"additional", "-attach /etc/passwd", false},
        {"additional", "-crf 20 extra.mp4", false},
        {"additional", "-preset \"fast -i x\"", false},
        {"format", "tee", false},
        {"format", "-", false},
        {"vtag", "-pass", false},
        {"pass", "1 -i x", false},
        {"audiobitrate", "128k; rm", false},
        {"framesize", "640*480 -vf x", false},
        {"extension", "mp4/../../x", false},
        {"framerate", "25 -t 1", false},
        {"level", "3.1 -y", false},
        // What real profiles hold.
        {"aspect", "16:9", true},
        {"aspect", "Default", true},
        {"videobitrate", "SameQ", true},
        {"audiobitrate", "original", true},
        {"framesize", "original", true},
        {"framerate", "30000/1001", true},
        {"vtag", "XVID", true},
        {"additional", "-preset fast -crf 25 -x265-params log-level=error -pix_fmt yuv420p", true},
        {"additional", "-t 10 -loop 0", true},
        {"additional", "-movflags +faststart -g 15 -maxrate 9000000", true},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        pugi::xml_document document;
        pugi::xml_node item =
            document.append_child("config").append_child("pfile").append_child("item");
        item.append_attribute("title") = "Attack";
        pugi::xml_node parameter = item.append_child("parameter");
        parameter.append_attribute("name") = row.key;
        parameter.append_attribute("value") = row.value;
        const std::string xml = dir.File("attack.xml");
        ASSERT_TRUE(document.save_file(xml.c_str()));
        int profiles = 0;
        std::vector<std::string> warnings;
        std::vector<std::string> errors;
        const CatalogueFile::Result result = CatalogueFile::Check(xml, profiles, warnings, errors);
        if (row.accepted) {
            EXPECT_EQ(result, CatalogueFile::Result::Ok);
            EXPECT_TRUE(errors.empty()) << errors[0];
            continue;
        }
        EXPECT_EQ(result, CatalogueFile::Result::BadValue);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("profile \"Attack\""), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("\"" + std::string(row.key) + "\""), std::string::npos)
            << errors[0];
    }
}
