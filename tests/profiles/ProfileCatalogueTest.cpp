/*
 * Tests how ProfileCatalogue reads a config document: profile items from the first pfile section,
 * product parameters, top buttons and accessory links. It also covers load failures, the
 * rename-postfix check and the log line for a duplicate title. Most tests share kCatalogue, whose
 * sections use odd letter case and carry comments and stray text, and the fixture loads it fresh
 * for each test. Section names and product parameter elements match in any case. Item elements and
 * the parameters inside items must be lower case, and the first of duplicate titles or keys wins.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mvutil/CSimpleLogger.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"
#include "support/TempDir.h"

namespace {

// Loads a catalogue from plain XML text.
ProfileCatalogue::LoadResult LoadText(ProfileCatalogue& catalogue, const std::string& xml) {
    XmlDocument document;
    document.OpenText(xml);
    return catalogue.Load(document);
}

std::vector<std::string> Titles(const ProfileCatalogue& catalogue) {
    std::vector<std::string> titles;
    // GetTitles returns 0 on success, and a non-zero result fails the calling test.
    EXPECT_EQ(catalogue.GetTitles(titles), 0);
    return titles;
}

// Sections in unusual letter case, with comments and text between the elements.
const char* const kCatalogue = R"(<?xml version="1.0"?>
<config>
  <!-- product settings -->
  <Product>
    <parameter name="CFG_HOME_URL" value="https://example.org/"/>
    <Parameter name="cfg_rename_postfix" value="_new"/>
    <PARAMETER name="CFG_RENAME_POSTFIX" value="_later"/>
    <setting name="CFG_UPDATE_URL" value="ignored"/>
  </Product>
  <PFILE>
    stray text
    <item title="b" type="Audio" index="12abc" name="B name" metadata="m" description="d">
      <parameter name="audioformat" value="libmp3lame"/>
      <Parameter name="audiobitrate" value="skipped"/>
      <parameter name="AudioBitrate" value="192000"/>
      <parameter name="isdisablevideo" value="false"/>
    </item>
    <item title="B" type="movie" show="no"/>
    <item title="a" show="TRUE"/>
    <Item title="skipped"/>
    <item title="A" type="PICTURE"/>
    <item title="b" type="video">
      <parameter name="audioformat" value="duplicate"/>
    </item>
    <item title="v" type="videoonly"/>
    <item/>
  </PFILE>
  <pfile>
    <item title="second section"/>
  </pfile>
  <Top-Button>
    <item index="2" name="10040" url="https://example.org/two"/>
    <item index="1" url="https://example.org/one"/>
    <item index="2" name="x" url="https://example.org/two-again"/>
    <ITEM index="3" url="https://example.org/skipped"/>
  </Top-Button>
  <accessories>
    <item archor="First" url="https://example.org/1"/>
    <!-- between -->
    <item archor="Second"/>
    <item url="https://example.org/3"/>
  </accessories>
</config>
)";

class ProfileCatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadText(m_catalogue, kCatalogue), ProfileCatalogue::LoadResult::Ok);
    }
    ProfileCatalogue m_catalogue;
};

}  // namespace

// The item with no title attribute is kept under the empty title, which sorts before all others.
TEST_F(ProfileCatalogueTest, TitlesAreExactByteOrderedAndTheFirstDuplicateWins) {
    // Capital letters sort first; "Item" elements and later sections are not read.
    EXPECT_EQ(Titles(m_catalogue), (std::vector<std::string>{"", "A", "B", "a", "b", "v"}));
    // The later video item titled b is a duplicate and is dropped, so b keeps the audio item's
    // libmp3lame.
    EXPECT_EQ(m_catalogue.GetItemParameter("b", "audioformat"), "libmp3lame");
    EXPECT_EQ(m_catalogue.FindItem("skipped"), nullptr);
    EXPECT_EQ(m_catalogue.FindItem("second section"), nullptr);
}

TEST_F(ProfileCatalogueTest, ItemAttributesFollowTheirRules) {
    struct Case {
        const char* title;
        const char* typeName;
        ProfileItemType type;
        int show;
    };
    // Type names are lower-cased and movie becomes video, both as a name and as a type. A missing
    // type reads as video. Show is 0 for no and 1 when absent or TRUE.
    for (const Case& c :
         {Case{"b", "audio", PROFILE_ITEM_AUDIO, 1}, Case{"B", "video", PROFILE_ITEM_VIDEO, 0},
          Case{"a", "video", PROFILE_ITEM_VIDEO, 1}, Case{"A", "picture", PROFILE_ITEM_PICTURE, 1},
          Case{"v", "videoonly", PROFILE_ITEM_VIDEOONLY, 1}}) {
        SCOPED_TRACE(c.title);
        const ProfileItem* item = m_catalogue.FindItem(c.title);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->title, c.title);
        EXPECT_EQ(item->typeName, c.typeName);
        EXPECT_EQ(item->type, c.type);
        EXPECT_EQ(item->show, c.show);
    }
    const ProfileItem* b = m_catalogue.FindItem("b");
    // The index 12abc reads as 12, its leading digits, and an item with no index attribute gets 0.
    EXPECT_EQ(b->index, 12);
    EXPECT_EQ(b->name, "B name");
    EXPECT_EQ(b->metadata, "m");
    EXPECT_EQ(b->description, "d");
    EXPECT_EQ(m_catalogue.FindItem("a")->index, 0);
}

TEST_F(ProfileCatalogueTest, ItemParametersAreExactElementsLookedUpIgnoringCase) {
    const ProfileItem* b = m_catalogue.FindItem("b");
    // The element spelled Parameter is skipped, so the AudioBitrate element sits second, its name
    // stored as written.
    ASSERT_EQ(b->parameters.size(), 3u);
    EXPECT_EQ(b->parameters[1].name, "AudioBitrate");
    // Keys are looked up in any case. A missing key, an unknown title, and B, which is another
    // title than b, all give empty text.
    EXPECT_EQ(m_catalogue.GetItemParameter("b", "AUDIOBITRATE"), "192000");
    EXPECT_EQ(m_catalogue.GetItemParameter("b", "extension"), "");
    EXPECT_EQ(m_catalogue.GetItemParameter("unknown", "audioformat"), "");
    EXPECT_EQ(m_catalogue.GetItemParameter("B", "audioformat"), "");
}

TEST_F(ProfileCatalogueTest, FillParametersFillsKnownTitlesOnly) {
    ProfileParameters record;
    EXPECT_EQ(m_catalogue.FillParameters("b", record), 0);
    EXPECT_EQ(record.itemTypeName, "audio");
    EXPECT_EQ(record.itemType, PROFILE_ITEM_AUDIO);
    EXPECT_EQ(record.audioBitrate, "192000");
    // Video is disabled although the item says isdisablevideo false, because b is an audio item.
    EXPECT_EQ(record.disableVideo, 1);

    // A title that differs only in letter case is another title: nothing is touched.
    ProfileParameters untouched;
    untouched.extension = "keep";
    untouched.itemType = PROFILE_ITEM_PICTURE;
    untouched.renameIfExists = 1;
    // A title with a trailing space and an unknown title both still return 0.
    for (const char* title : {"b ", "unknown"}) {
        EXPECT_EQ(m_catalogue.FillParameters(title, untouched), 0);
    }
    ProfileParameters lowerCase = untouched;
    m_catalogue.FillParameters("V", lowerCase);
    EXPECT_EQ(lowerCase.extension, "keep");
    EXPECT_EQ(lowerCase.itemType, PROFILE_ITEM_PICTURE);
    EXPECT_EQ(lowerCase.renameIfExists, 1);
    EXPECT_EQ(untouched.extension, "keep");
}

TEST_F(ProfileCatalogueTest, ProductParametersAreReadIgnoringCaseFirstWins) {
    // CFG_RENAME_POSTFIX is looked up in any case and the first element, _new, wins.
    // CFG_UPDATE_URL sits in a setting element, not a parameter, so it reads as empty.
    EXPECT_EQ(m_catalogue.GetProductValue("cfg_home_url"), "https://example.org/");
    EXPECT_EQ(m_catalogue.GetProductValue("CFG_RENAME_POSTFIX"), "_new");
    EXPECT_EQ(m_catalogue.GetProductValue("CFG_UPDATE_URL"), "");
}

TEST_F(ProfileCatalogueTest, TopButtonsAndAccessoriesKeepFileOrder) {
    // Two buttons share index 2 and the first wins, its name 10040 read as a caption text id.
    // Button 1 has no name, so its id is 0. The ITEM with index 3 is skipped, and no button has
    // index 0.
    const TopButton* two = m_catalogue.FindTopButton(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->url, "https://example.org/two");
    EXPECT_EQ(two->captionTextId, 10040);
    const TopButton* one = m_catalogue.FindTopButton(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->captionTextId, 0);
    EXPECT_EQ(m_catalogue.FindTopButton(3), nullptr);
    EXPECT_EQ(m_catalogue.FindTopButton(0), nullptr);

    // Serials number the links 1 to 3 in file order, and the comment between items takes none. A
    // missing archor or url becomes empty text.
    const std::vector<AccessoryLink>& links = m_catalogue.GetAccessories();
    ASSERT_EQ(links.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(links[i].serial, i + 1);
    }
    EXPECT_EQ(links[0].anchor, "First");
    EXPECT_EQ(links[0].url, "https://example.org/1");
    EXPECT_EQ(links[1].url, "");
    EXPECT_EQ(links[2].anchor, "");
}

TEST(ProfileCatalogueLoadTest, AnythingButAConfigRootLoadsNothing) {
    struct Case {
        const char* name;
        const char* xml;
        ProfileCatalogue::LoadResult result;
    };
    const std::string sections =
        "<pfile><item title=\"t\"/></pfile>"
        "<product><parameter name=\"k\" value=\"v\"/></product>"
        "<top-button><item index=\"1\"/></top-button>"
        "<accessories><item/></accessories>";
    const std::string capital = "<Config>" + sections + "</Config>";
    const std::string other = "<catalogue>" + sections + "</catalogue>";
    const std::string broken = "<config>" + sections;
    // The root must be exactly config, so Config and any other root give WrongRoot, while
    // unbalanced or empty text gives NoDocument.
    for (const Case& c :
         {Case{"capital C", capital.c_str(), ProfileCatalogue::LoadResult::WrongRoot},
          Case{"other root", other.c_str(), ProfileCatalogue::LoadResult::WrongRoot},
          Case{"not well-formed", broken.c_str(), ProfileCatalogue::LoadResult::NoDocument},
          Case{"empty", "", ProfileCatalogue::LoadResult::NoDocument}}) {
        SCOPED_TRACE(c.name);
        ProfileCatalogue catalogue;
        ASSERT_EQ(LoadText(catalogue, "<config>" + sections + "</config>"),
                  ProfileCatalogue::LoadResult::Ok);
        // A failed load also drops what an earlier one read.
        EXPECT_EQ(LoadText(catalogue, c.xml), c.result);
        EXPECT_TRUE(Titles(catalogue).empty());
        EXPECT_EQ(catalogue.GetProductValue("k"), "");
        EXPECT_EQ(catalogue.FindTopButton(1), nullptr);
        EXPECT_TRUE(catalogue.GetAccessories().empty());
    }
}

// The postfix ends an output's title: one that leaves the folder or makes a pattern refuses the
// whole catalogue, and a name fragment of any letters is kept.
TEST(ProfileCatalogueLoadTest, TheRenamePostfixMustBeANameFragment) {
    // Refused: any slash, the name .., a % that could act as a pattern, and control characters
    // given as character references. Accepted: ordinary text, the empty string, spaces,
    // parentheses and non-ASCII bytes.
    const struct {
        std::string postfix;
        ProfileCatalogue::LoadResult result;
    } cases[] = {
        {"_converted", ProfileCatalogue::LoadResult::Ok},
        {"", ProfileCatalogue::LoadResult::Ok},
        {" (copie)\xc3\xa9", ProfileCatalogue::LoadResult::Ok},
        {"/../../etc/x", ProfileCatalogue::LoadResult::BadRenamePostfix},
        {"_new/", ProfileCatalogue::LoadResult::BadRenamePostfix},
        {"..", ProfileCatalogue::LoadResult::BadRenamePostfix},
        {"_%03d", ProfileCatalogue::LoadResult::BadRenamePostfix},
        {"_a&#10;b", ProfileCatalogue::LoadResult::BadRenamePostfix},
        {"_&#127;", ProfileCatalogue::LoadResult::BadRenamePostfix},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.postfix);
        ProfileCatalogue catalogue;
        EXPECT_EQ(LoadText(catalogue,
                           "<config><pfile><item title=\"t\"/></pfile><product>"
                           "<parameter name=\"CFG_RENAME_POSTFIX\" value=\"" +
                               c.postfix + "\"/></product></config>"),
                  c.result);
        // A refused postfix leaves no titles even though the pfile section itself is well formed.
        EXPECT_EQ(Titles(catalogue).size(), c.result == ProfileCatalogue::LoadResult::Ok ? 1u : 0u);
    }
}

TEST(ProfileCatalogueLoadTest, MissingSectionsContributeNothing) {
    ProfileCatalogue catalogue;
    EXPECT_EQ(LoadText(catalogue, "<config><pfile><item title=\"only\"/></pfile></config>"),
              ProfileCatalogue::LoadResult::Ok);
    EXPECT_EQ(Titles(catalogue), (std::vector<std::string>{"only"}));
    EXPECT_EQ(catalogue.GetProductValue("CFG_HOME_URL"), "");
    EXPECT_TRUE(catalogue.GetAccessories().empty());
}

TEST(ProfileCatalogueLogTest, EachDuplicateTitleIsLoggedOnce) {
    TempDir logs;
    // A fresh logger, so its file opens in the folder of this test.
    CSimpleLogger::Release();
    CSimpleLogger::SetLogDirectory(logs.Str());
    ProfileCatalogue catalogue;
    ASSERT_EQ(LoadText(catalogue, kCatalogue), ProfileCatalogue::LoadResult::Ok);
    // Releasing again and clearing the directory keeps loggers made by later tests out of this
    // folder.
    CSimpleLogger::Release();
    CSimpleLogger::SetLogDirectory("");

    std::string logged;
    // Every file in the folder is joined, so a stray line in any of them fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(logs.Path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        logged += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Only b repeats in the first pfile section, since A and a or B and b differ in case. Exactly
    // one line, ended by CR LF, is expected, and duplicate parameters or buttons log nothing.
    EXPECT_EQ(logged, "Find the duplicate item title: b\r\n");
}
