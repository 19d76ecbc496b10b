/*
 * Checks the catalogue file shipped with the program against its plain XML source, against
 * ffmpeg's lists of encoders and muxers, and against the shipped settings. It also checks the
 * command-line tool that turns one form into the other. The fixture loads the shipped catalogue
 * and its titles before each of its tests, so each of those tests starts from a loaded catalogue.
 * The tool tests run the tool through the shell and judge it by its exit status and by the files
 * it leaves. The last test checks the process-wide instance that GetInstance builds from the
 * current folder and Release drops.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mvutil/CEncodeProxy.h"
#include "mvutil/CProConfigUtil.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

// The catalogue under test sits in the config folder of the binary directory. The tool tests
// compare their output with this file byte for byte.
std::string ShippedPath() {
    return fixtures::BinDir() + "/config/pfile.cf";
}

// The names in the second column of an "ffmpeg -encoders" or "ffmpeg -muxers" listing.
std::set<std::string> FfmpegNames(const std::string& listing) {
    // Only standard output is read; stderr is discarded. A missing ffmpeg therefore gives an empty
    // listing, which the libx264 assertion below reports.
    std::istringstream lines(RunShell("ffmpeg -hide_banner -" + listing + " 2>/dev/null").output);
    std::set<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string flags;
        std::string name;
        // In each line the first word is the flags column and the second is the name. A line with
        // fewer than two words, such as a blank one, adds nothing.
        if (words >> flags >> name) {
            names.insert(name);
        }
    }
    return names;
}

// PFILETOOL_PATH is a string literal joined to the quote at compile time. Single quotes keep a
// path with spaces as one shell word. The result is the shell's exit status, zero on success.
int RunTool(const std::string& arguments) {
    return RunShell("'" PFILETOOL_PATH "' " + arguments).status;
}

class ShippedCatalogueTest : public testing::Test {
protected:
    // An ASSERT in SetUp ends the test when the load fails, so no test body runs against an
    // unloaded catalogue.
    void SetUp() override {
        ASSERT_EQ(m_catalogue.Load(ShippedPath()), ProfileCatalogue::LoadResult::Ok);
        m_catalogue.GetTitles(m_titles);
    }
    ProfileCatalogue m_catalogue;
    std::vector<std::string> m_titles;
};

}  // namespace

// Decoding the shipped file must give back the plain source byte for byte, so the two files cannot
// drift apart.
TEST_F(ShippedCatalogueTest, IsTheScrambledFormOfTheSourceFile) {
    std::string text;
    ASSERT_EQ(CEncodeProxy().Decode(ShippedPath(), text), CEncodeProxy::Result::Ok);
    EXPECT_EQ(text, ReadFile(PFILE_XML_PATH));
}

TEST_F(ShippedCatalogueTest, EveryProfileLoadsWithAnExtension) {
    // Every item of the file is loaded: no title is used twice.
    XmlDocument plain(PFILE_XML_PATH, XmlDocument::PLAIN);
    // FirstChild of an empty node gives the document's root, and the pfile element is looked up
    // under it.
    const XmlNode pfile = plain.FindChild(plain.FirstChild(XmlNode()), "pfile");
    size_t items = 0;
    // Text and comment nodes between the items are siblings as well, so only nodes named item are
    // counted.
    for (XmlNode item = plain.FirstChild(pfile); item; item = plain.NextSibling(item)) {
        items += plain.NodeName(item) == "item" ? 1 : 0;
    }
    EXPECT_EQ(m_titles.size(), items);
    EXPECT_GE(m_titles.size(), 25u);

    std::set<int> types;
    for (const std::string& title : m_titles) {
        SCOPED_TRACE(title);
        const ProfileItem* item = m_catalogue.FindItem(title);
        EXPECT_FALSE(m_catalogue.GetItemParameter(title, "extension").empty());
        // Every item must be shown. The set of types must equal these four exactly: each kind has
        // at least one profile, and no other kind appears.
        EXPECT_EQ(item->show, 1);
        types.insert(item->type);
    }
    EXPECT_EQ(types, (std::set<int>{PROFILE_ITEM_VIDEOONLY, PROFILE_ITEM_AUDIO, PROFILE_ITEM_VIDEO,
                                    PROFILE_ITEM_PICTURE}));
}

TEST_F(ShippedCatalogueTest, TheShippedSettingsPreselectAVideoProfileItHolds) {
    CProConfigUtil settings;
    settings.SetConfigFile(fixtures::BinDir() + "/config/config.ini");
    // The profile preselected by the shipped config.ini is the LastProfileItem of its convert
    // section. It must be a title of this catalogue, and its type must be video.
    const std::string preselected = settings.GetPropertyValue("convert", "LastProfileItem");
    const ProfileItem* item = m_catalogue.FindItem(preselected);
    ASSERT_NE(item, nullptr) << preselected;
    EXPECT_EQ(item->type, PROFILE_ITEM_VIDEO);
}

TEST_F(ShippedCatalogueTest, EveryCodecAndContainerIsKnownToFfmpeg) {
    const std::set<std::string> encoders = FfmpegNames("encoders");
    const std::set<std::string> muxers = FfmpegNames("muxers");
    // If ffmpeg is absent, both sets are empty and every title would fail below. This single
    // assertion stops early with one clear message.
    ASSERT_TRUE(encoders.count("libx264")) << "ffmpeg did not list its encoders";
    for (const std::string& title : m_titles) {
        SCOPED_TRACE(title);
        ProfileParameters record;
        m_catalogue.FillParameters(title, record);
        EXPECT_FALSE(record.format.empty());
        EXPECT_TRUE(muxers.count(record.format)) << record.format;
        // An empty codec passes here. The check after this loop requires the one codec that the
        // item's type needs.
        for (const std::string& codec : {record.audioFormat, record.videoCompression}) {
            EXPECT_TRUE(codec.empty() || encoders.count(codec)) << codec;
        }
        // Audio profiles need an audio codec; every other type needs a video codec.
        if (record.itemType == PROFILE_ITEM_AUDIO) {
            EXPECT_FALSE(record.audioFormat.empty());
        } else {
            EXPECT_FALSE(record.videoCompression.empty());
        }
    }
}

TEST_F(ShippedCatalogueTest, ProductSettingsAreComplete) {
    // The file filter offers exactly the permitted extensions (and a catch-all).
    const std::string filter = m_catalogue.GetExtensionFilter();
    ASSERT_FALSE(filter.empty());
    std::set<std::string> offered;
    std::istringstream pieces(filter);
    std::string piece;
    // Fields separated by '|' alternate between a description and a pattern list, for example
    // "Video|*.avi;*.mp4|All|*". Only the odd fields (1, 3, ...) are split on ';'.
    for (int field = 0; std::getline(pieces, piece, '|'); ++field) {
        std::istringstream patterns(piece);
        std::string pattern;
        while (field % 2 == 1 && std::getline(patterns, pattern, ';')) {
            // "*" is the catch-all and names no extension. Every other pattern must be "*.ext",
            // and its part after "*." is collected: "*.mkv" adds "mkv".
            if (pattern != "*") {
                ASSERT_TRUE(CStringUtil::IsStartWith(pattern, "*.", false)) << pattern;
                offered.insert(pattern.substr(2));
            }
        }
    }
    std::istringstream list(m_catalogue.GetProductValue("CFG_PERMIT_EXTENSION_LIST"));
    std::set<std::string> permitted;
    // The product value is a comma list such as "avi,mp4". Pieces are taken as they stand, so
    // "avi, mp4" would yield " mp4" and fail to match the filter.
    while (std::getline(list, piece, ',')) {
        permitted.insert(piece);
    }
    EXPECT_EQ(offered, permitted);
    // "MP4" is listed beside "mp4", so the permission check must accept this extension in either
    // case.
    for (const char* extension :
         {"avi", "mp4", "MP4", "mkv", "mov", "mpg", "webm", "mp3", "wav", "flac", "m4a", "ogg"}) {
        EXPECT_TRUE(m_catalogue.IsExtensionPermitted(extension)) << extension;
    }
    EXPECT_FALSE(m_catalogue.IsExtensionPermitted("txt"));

    EXPECT_FALSE(m_catalogue.GetRenamePostfix().empty());
    EXPECT_EQ(m_catalogue.GetProductValue("CFG_DEFAULT_INPUT_PATH"), "%my documents%");
    EXPECT_EQ(m_catalogue.GetProductValue("CFG_DEFAULT_OUTPUT_PATH"), "%my documents%");
    // Each URL, including the search URLs built for "mkv", must use https and keep no "%s". The
    // templates checked next must still hold that placeholder.
    for (const std::string& url :
         {m_catalogue.GetHomeUrl(), m_catalogue.GetSearchUrl("mkv"),
          m_catalogue.GetOpenFailSearchUrl("mkv"), m_catalogue.GetConvertFailSearchUrl("mkv")}) {
        EXPECT_TRUE(CStringUtil::IsStartWith(url, "https://", false)) << url;
        EXPECT_EQ(url.find("%s"), std::string::npos) << url;
    }
    for (const char* key : {"CFG_SEARCH_TEMPLET", "CFG_OPEN_FAIL_SEARCH_TEMPLET",
                            "CFG_CONVERT_FAIL_SEARCH_TEMPLET"}) {
        EXPECT_NE(m_catalogue.GetProductValue(key).find("%s"), std::string::npos) << key;
    }
    // Top buttons 1 to 5 must each exist and link over https.
    for (int index = 1; index <= 5; ++index) {
        const TopButton* button = m_catalogue.FindTopButton(index);
        ASSERT_NE(button, nullptr) << index;
        EXPECT_TRUE(CStringUtil::IsStartWith(button->url, "https://", false)) << button->url;
    }
    ASSERT_FALSE(m_catalogue.GetAccessories().empty());
    for (const AccessoryLink& link : m_catalogue.GetAccessories()) {
        EXPECT_FALSE(link.anchor.empty());
        EXPECT_TRUE(CStringUtil::IsStartWith(link.url, "https://", false)) << link.url;
    }
}

TEST(CatalogueToolTest, RoundTripsAndRefusesABrokenCatalogue) {
    TempDir dir;
    const std::string scrambled = dir.File("pfile.cf");
    const std::string plain = dir.File("pfile.xml");
    // Encoding the source must reproduce the shipped file exactly, and decoding it must reproduce
    // the source. The conversion is thus repeatable and loses nothing for this file.
    ASSERT_EQ(RunTool("encode '" PFILE_XML_PATH "' '" + scrambled + "'"), 0);
    EXPECT_EQ(ReadFile(scrambled), ReadFile(ShippedPath()));
    ASSERT_EQ(RunTool("decode '" + scrambled + "' '" + plain + "'"), 0);
    EXPECT_EQ(ReadFile(plain), ReadFile(PFILE_XML_PATH));

    const std::string broken = dir.Write("broken.xml", "<config><pfile></config>");
    const std::string wrongRoot = dir.Write("root.xml", "<Config/>");
    // An unclosed element, a root named Config instead of config, and a missing file must each
    // make encode fail and leave no output file.
    for (const std::string& source : {broken, wrongRoot, dir.File("missing.xml")}) {
        SCOPED_TRACE(source);
        EXPECT_NE(RunTool("encode '" + source + "' '" + dir.File("out.cf") + "'"), 0);
        EXPECT_FALSE(std::ifstream(dir.File("out.cf")).good());
    }
    EXPECT_NE(RunTool("decode '" + dir.File("missing.cf") + "' '" + plain + "'"), 0);
    // An unknown subcommand is an error too.
    EXPECT_NE(RunTool("scramble a b"), 0);
}

// A decode that cannot be written whole (here a file-size limit stands in for a full disk)
// fails and leaves the file it would have replaced as it was.
TEST(CatalogueToolTest, FailedDecodeKeepsTheOldFile) {
    TempDir dir;
    const std::string plain = dir.Write("my catalogue.xml", "<config/>\n");
    // The trap ignores SIGXFSZ. Writing past the ulimit -f size then makes the write return an
    // error instead of killing the tool, and the tool must report the failure itself.
    const ShellRun run = RunShell("trap '' XFSZ; ulimit -f 4; '" PFILETOOL_PATH "' decode '" +
                                  ShippedPath() + "' '" + plain + "'");
    EXPECT_NE(run.status, 0) << run.output;
    // The old content survives, so the tool must not cut the target short before the new text is
    // written whole.
    EXPECT_EQ(ReadFile(plain), "<config/>\n");
}

// The process-wide catalogue reads config/pfile.cf of the program folder once.
TEST(ProfileCatalogueInstanceTest, LoadsTheProgramFolderCatalogueOnce) {
    {
        // A folder without a catalogue: every lookup finds nothing.
        ProgramFolder bare;
        // With a folder lacking config/pfile.cf made current, GetInstance still returns an object;
        // its lookups give no titles and empty values.
        bare.MakeCurrent();
        ProfileCatalogue* empty = ProfileCatalogue::GetInstance();
        std::vector<std::string> titles;
        empty->GetTitles(titles);
        EXPECT_TRUE(titles.empty());
        EXPECT_EQ(empty->GetHomeUrl(), "");
        // Release drops the instance, so the next GetInstance loads again from the folder current
        // then. Without it, the empty instance would be reused below.
        ProfileCatalogue::Release();
    }
    ProgramFolder folder;
    folder.AddFromBuild("config/pfile.cf");
    folder.MakeCurrent();
    ProfileCatalogue* first = ProfileCatalogue::GetInstance();
    std::vector<std::string> titles;
    first->GetTitles(titles);
    EXPECT_GE(titles.size(), 25u);
    // A second call without Release returns the same object instead of loading again.
    EXPECT_EQ(ProfileCatalogue::GetInstance(), first);
    ProfileCatalogue::Release();
    // After Release a new instance is built, and it must list the same titles in the same order.
    ProfileCatalogue* second = ProfileCatalogue::GetInstance();
    std::vector<std::string> again;
    second->GetTitles(again);
    EXPECT_EQ(again, titles);
    ProfileCatalogue::Release();
}
