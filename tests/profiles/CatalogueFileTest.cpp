/*
 * Tests the CatalogueFile functions Encode, Decode and Check on XML profile catalogues written
 * into a temporary folder. Each test writes its source with TempDir and calls one function with
 * out-parameters for the profile count, warnings and errors, then checks them. The tests cover the
 * result codes and their texts, and a round trip whose encoded file ProfileCatalogue loads and
 * Decode turns back into the source. They also cover warnings for a missing extension and for
 * taken titles, refusals that leave the destination untouched, and every row of the shared danger
 * table.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "profiles/CatalogueFile.h"
#include "profiles/ProfileCatalogue.h"
#include "support/DangerCases.h"
#include "support/ResultFamily.h"
#include "support/TempDir.h"

#include <pugixml.hpp>

TEST(CatalogueFileTest, ResultsKeepTheirValuesAndTexts) {
    using R = CatalogueFile::Result;
    // Each result is tied to a fixed number, with Ok as zero and failures negative, and Describe
    // is passed in alongside the pairs.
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
    // Both items count as profiles. The one without an extension costs a warning rather than an
    // error, and the warning quotes its title.
    EXPECT_EQ(profiles, 2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"bare\""), std::string::npos);

    // Loading the encoded file through ProfileCatalogue shows that Encode writes what the program
    // reads. Decode must then give back the source byte for byte, whitespace and line breaks
    // included.
    ProfileCatalogue catalogue;
    EXPECT_EQ(catalogue.Load(dir.File("pfile.cf")), ProfileCatalogue::LoadResult::Ok);
    EXPECT_EQ(catalogue.GetItemParameter("kept", "extension"), "mp3");
    std::string plain;
    ASSERT_EQ(CatalogueFile::Decode(dir.File("pfile.cf"), plain), CatalogueFile::Result::Ok);
    std::ifstream source(xml);
    EXPECT_EQ(plain, std::string(std::istreambuf_iterator<char>(source), {}));
}

// A picture profile is not judged by its extension key, which the builder never writes: with
// no key, or one that is no picture's, it loads, and `convert` judges the run's real name.
// Without the picture muxer named, the key is all there is to go by.
TEST(CatalogueFileTest, APictureProfileIsNotJudgedByItsExtensionKey) {
    TempDir dir;
    const std::string xml = dir.Write("pfile.xml", R"(<config><pfile>
        <item title="still" type="picture">
            <parameter name="videocompression" value="png"/>
            <parameter name="format" value="image2"/>
            <parameter name="additional" value="-frames:v 1"/></item>
        <item title="odd key" type="picture">
            <parameter name="format" value="image2"/>
            <parameter name="extension" value="y"/></item>
    </pfile></config>)");
    int profiles = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    EXPECT_EQ(CatalogueFile::Check(xml, profiles, warnings, errors), CatalogueFile::Result::Ok);
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(profiles, 2);

    // This item names neither a format nor a compression, so only its extension key is left to
    // judge.
    const std::string bare = dir.Write("bare.xml", R"(<config><pfile>
        <item title="raw planes" type="picture"><parameter name="extension" value="y"/></item>
    </pfile></config>)");
    // Only errors is cleared. Warnings and the profile count carry over from the first check, and
    // only errors is inspected afterwards.
    errors.clear();
    EXPECT_EQ(CatalogueFile::Check(bare, profiles, warnings, errors),
              CatalogueFile::Result::BadValue);
    ASSERT_EQ(errors.size(), 1u);
    // Check refuses the file with a single error whose text mentions the .y name.
    EXPECT_NE(errors[0].find(".y name"), std::string::npos) << errors[0];
}

// The program keeps only the first profile of a title; the author hears of every other one.
TEST(CatalogueFileTest, WarnsOfEachProfileWhoseTitleIsTaken) {
    TempDir dir;
    // The section name matches in mixed case, but titles compare exactly: Same is its own title
    // and the Item element is not read. Of five elements, two profiles count, and the two later
    // "same" items warn even though their extensions differ.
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
    // Each source fails before anything is written. Unbalanced XML and a missing file give NotXml,
    // a Config root gives WrongRoot and format tee gives BadValue. The folder and /dev/zero give
    // NotAFile. The last file holds 16u << 20 = 16,777,216 spaces, so it is over 16 MiB and gives
    // TooLarge.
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
        // The count starts at -1, so the check below shows that each refusal resets it to 0.
        int profiles = -1;
        std::vector<std::string> warnings;
        std::vector<std::string> errors;
        EXPECT_EQ(CatalogueFile::Encode(c.source, existing, profiles, warnings, errors), c.result)
            << c.source;
        EXPECT_EQ(profiles, 0);
    }
    // After every refusal the destination must still hold exactly the text old.
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");

    int profiles = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    const std::string good = dir.Write("good.xml", "<config/>");
    // A valid source aimed at a folder that does not exist gives CannotWrite.
    EXPECT_EQ(CatalogueFile::Encode(good, dir.File("no-such-folder/pfile.cf"), profiles, warnings,
                                    errors),
              CatalogueFile::Result::CannotWrite);
    // The string starts non-empty so the last check shows that a failed Decode leaves it as it
    // was.
    std::string plain = "unchanged";
    // The plain text old is not in the encoded form, so Decode refuses it.
    EXPECT_EQ(CatalogueFile::Decode(existing, plain), CatalogueFile::Result::NotScrambled);
    EXPECT_EQ(CatalogueFile::Decode("/dev/zero", plain), CatalogueFile::Result::NotAFile);
    EXPECT_EQ(plain, "unchanged");
}

// Values that would split into further words, options or filters are refused by the check, which
// names the profile and the key; the builder's own words and plain values pass.
// Every case of the shared table through the catalogue check: a value that reaches outside the
// conversion is refused, naming the profile, the key and why; every other value passes, for
// ffmpeg to judge.
TEST(CatalogueFileTest, RefusesOnlyWhatReachesOutside) {
    TempDir dir;
    for (const danger::Case& row : danger::kCases) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        // Each row builds a one-item catalogue holding the row's key and value plus the row's
        // extension, and saves it over the previous row's attack.xml.
        pugi::xml_document document;
        pugi::xml_node item =
            document.append_child("config").append_child("pfile").append_child("item");
        item.append_attribute("title") = "Attack";
        for (const auto& [key, value] :
             {std::pair{row.key, row.value}, std::pair{"extension", row.extension}}) {
            pugi::xml_node parameter = item.append_child("parameter");
            parameter.append_attribute("name") = key;
            parameter.append_attribute("value") = value;
        }
        const std::string xml = dir.File("attack.xml");
        ASSERT_TRUE(document.save_file(xml.c_str()));
        int profiles = 0;
        std::vector<std::string> warnings;
        std::vector<std::string> errors;
        const CatalogueFile::Result result = CatalogueFile::Check(xml, profiles, warnings, errors);
        // A row not marked Refused must pass with no error. A refused row needs exactly one error,
        // naming the profile title, the key in quotes and the row's reason.
        if (row.verdict != danger::Verdict::Refused) {
            EXPECT_EQ(result, CatalogueFile::Result::Ok);
            EXPECT_TRUE(errors.empty()) << errors[0];
            continue;
        }
        EXPECT_EQ(result, CatalogueFile::Result::BadValue);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("profile \"Attack\""), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("\"" + std::string(row.key) + "\""), std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(row.reason), std::string::npos) << errors[0];
    }
}
