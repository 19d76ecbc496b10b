/*
 * Tests the product-section getters of ProfileCatalogue, loading catalogues whose only section is
 * a product section holding the given parameter elements. The fixture's Load parses the text with
 * XmlDocument and loads it into one catalogue that is kept across the cases of a loop. The loops
 * therefore rely on each load replacing what the previous one set. Cases cover plain strings,
 * empty defaults, the permitted-extension list, percent-encoded search URLs and the
 * documents-folder placeholder.
 */
#include <gtest/gtest.h>

#include <string>

#include "mvutil/CAppUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"

namespace {

// A catalogue whose product section holds the given parameter elements.
class ProductConfigTest : public testing::Test {
protected:
    void Load(const std::string& parameters) {
        XmlDocument document;
        ASSERT_TRUE(document.OpenText("<config><product>" + parameters + "</product></config>"));
        ASSERT_EQ(m_catalogue.Load(document), ProfileCatalogue::LoadResult::Ok);
    }
    void LoadValue(const std::string& key, const std::string& value) {
        // The key and value are pasted into the attributes as written, so each case must already
        // be valid XML attribute text.
        Load("<parameter name=\"" + key + "\" value=\"" + value + "\"/>");
    }
    ProfileCatalogue m_catalogue;
};

}  // namespace

TEST_F(ProductConfigTest, PlainSettingsComeBackAsStored) {
    Load(R"xml(<parameter name="cfg_rename_postfix" value=" (new)"/>
        <parameter name="CFG_EXTENSION_FILTER" value="Videos|*.avi;*.mp4|All|*||"/>
        <parameter name="CFG_HOME_URL" value="https://example.org/"/>
        <parameter name="CFG_HOME_ARCHOR" value="Home"/>
        <parameter name="CFG_SEARCH_EDIT_EXAMPLE" value="mkv to mp4"/>
        <parameter name="CFG_UPDATE_URL" value="https://example.org/update?v=%s"/>)xml");
    // Leading spaces, pipes, query strings and %s come back untouched, so the plain getters
    // neither trim nor fill.
    EXPECT_EQ(m_catalogue.GetRenamePostfix(), " (new)");
    EXPECT_EQ(m_catalogue.GetExtensionFilter(), "Videos|*.avi;*.mp4|All|*||");
    EXPECT_EQ(m_catalogue.GetHomeUrl(), "https://example.org/");
    EXPECT_EQ(m_catalogue.GetHomeAnchor(), "Home");
    EXPECT_EQ(m_catalogue.GetSearchEditExample(), "mkv to mp4");
    EXPECT_EQ(m_catalogue.GetUpdateUrl(), "https://example.org/update?v=%s");
}

TEST_F(ProductConfigTest, NothingIsBuiltIn) {
    // With an empty product section every getter gives empty text and no extension is permitted,
    // not even the empty one.
    Load("");
    EXPECT_EQ(m_catalogue.GetHomeUrl(), "");
    EXPECT_EQ(m_catalogue.GetSearchUrl("avi"), "");
    EXPECT_EQ(m_catalogue.GetDefaultInputFolder(), "");
    EXPECT_FALSE(m_catalogue.IsExtensionPermitted("avi"));
    EXPECT_FALSE(m_catalogue.IsExtensionPermitted(""));
}

TEST_F(ProductConfigTest, PermittedExtensionsMatchExactly) {
    struct Case {
        const char* list;
        const char* extension;
        bool permitted;
    };
    // The list is split on commas and each piece is compared exactly, so case matters and spaces
    // stay part of a piece. In avi, mpg the second entry is " mpg". ALL in any case permits
    // everything only when it is the whole list, so all,avi still refuses mp4.
    for (const Case& c : {Case{"ALL", "anything", true}, Case{"all", "", true},
                          Case{"avi,mpg", "mpg", true}, Case{"avi,mpg", "avi", true},
                          Case{"avi,mpg", "MPG", false}, Case{"avi, mpg", "mpg", false},
                          Case{"avi, mpg", " mpg", true}, Case{"avi,mpg", "av", false},
                          Case{"avi,mpg", "avi,mpg", false}, Case{"all,avi", "mp4", false}}) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.extension);
        LoadValue("CFG_PERMIT_EXTENSION_LIST", c.list);
        EXPECT_EQ(m_catalogue.IsExtensionPermitted(c.extension), c.permitted);
    }
}

TEST_F(ProductConfigTest, SearchTemplatesTakeTheTermAsEncodedText) {
    struct Case {
        const char* templet;
        const char* term;
        const char* url;
    };
    // The template's own escapes stay, so %25%s with a b gives %25a%20b. In the term, reserved
    // characters such as & = # % ? / + become %XX and a space becomes %20. Letters, digits and
    // -_.~ stay, and non-ASCII text is encoded byte by byte.
    for (const Case& c : {
             Case{"https://example.org/?q=%s", "avi", "https://example.org/?q=avi"},
             Case{"https://example.org/help", "avi", "https://example.org/help"},
             // Only the first "%s" is filled; other conversions stay as written.
             Case{"https://example.org/?q=%s;lang=%s;n=%d%n", "mkv",
                  "https://example.org/?q=mkv;lang=%s;n=%d%n"},
             Case{"https://example.org/?q=%25%s", "a b", "https://example.org/?q=%25a%20b"},
             Case{"q=%s", "x&y=1#frag%s?/+", "q=x%26y%3D1%23frag%25s%3F%2F%2B"},
             Case{"q=%s", "Caf\xC3\xA9-_.~", "q=Caf%C3%A9-_.~"},
             Case{"q=%s", "", "q="},
         }) {
        SCOPED_TRACE(c.templet);
        // The same template goes into all three keys under different prefixes, so each getter must
        // read its own key.
        Load(std::string("<parameter name=\"CFG_SEARCH_TEMPLET\" value=\"") + c.templet +
             "\"/><parameter name=\"CFG_OPEN_FAIL_SEARCH_TEMPLET\" value=\"open " + c.templet +
             "\"/><parameter name=\"CFG_CONVERT_FAIL_SEARCH_TEMPLET\" value=\"convert " +
             c.templet + "\"/>");
        EXPECT_EQ(m_catalogue.GetSearchUrl(c.term), c.url);
        EXPECT_EQ(m_catalogue.GetOpenFailSearchUrl(c.term), std::string("open ") + c.url);
        EXPECT_EQ(m_catalogue.GetConvertFailSearchUrl(c.term), std::string("convert ") + c.url);
    }
}

TEST_F(ProductConfigTest, DefaultFoldersResolveTheDocumentsFolder) {
    // The placeholder must resolve to what GetMyDocumentFolder returns, which must be non-empty
    // for the cases to mean anything.
    const std::string documents = CAppUtil::GetMyDocumentFolder();
    ASSERT_FALSE(documents.empty());
    struct Case {
        const char* value;
        std::string folder;
    };
    // Only a value that is exactly the placeholder, in any letter case, is replaced. With more
    // after it, as in %my documents%/out, the value comes back as written, like other paths.
    for (const Case& c : {Case{"%my documents%", documents}, Case{"%MY DOCUMENTS%", documents},
                          Case{"/srv/video", "/srv/video"}, Case{"D:\\Video", "D:\\Video"},
                          Case{"%my documents%/out", "%my documents%/out"}}) {
        SCOPED_TRACE(c.value);
        Load(std::string("<parameter name=\"CFG_DEFAULT_INPUT_PATH\" value=\"") + c.value +
             "\"/><parameter name=\"CFG_DEFAULT_OUTPUT_PATH\" value=\"" + c.value + "\"/>");
        EXPECT_EQ(m_catalogue.GetDefaultInputFolder(), c.folder);
        EXPECT_EQ(m_catalogue.GetDefaultOutputFolder(), c.folder);
    }
}
