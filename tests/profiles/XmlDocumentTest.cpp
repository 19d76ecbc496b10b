/*
 * Tests XmlDocument, which loads a plain file, a scrambled file or text, and lets callers walk it
 * through XmlNode values with FirstChild, NextSibling, FindChild, NodeName and GetAttribute. An
 * empty node stands for none, and FirstChild of an empty node gives the root element. Calls on an
 * empty node or a closed document give an empty node or empty text. A failed open leaves the
 * document closed, and GetReadResult and GetDecodeResult tell why a file was not read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvutil/CEncodeProxy.h"
#include "mvutil/CFileUtil.h"
#include "profiles/XmlDocument.h"
#include "support/TempDir.h"

namespace {

// The names of a node's children, in document order.
std::vector<std::string> ChildNames(const XmlDocument& document, XmlNode node) {
    std::vector<std::string> names;
    // The loop stops when NextSibling gives an empty node, which tests false.
    for (XmlNode child = document.FirstChild(node); child; child = document.NextSibling(child)) {
        names.push_back(document.NodeName(child));
    }
    return names;
}

}  // namespace

TEST(XmlDocumentTest, NavigatesElementsTextAndComments) {
    TempDir dir;
    XmlDocument document(dir.Write("a.xml",
                                   "<?xml version=\"1.0\"?>\n"
                                   "<layout version=\"2\">\n"
                                   "  <!-- note -->\n"
                                   "  <Window id=\"1\">item</Window>text<![CDATA[raw]]>\n"
                                   "  <window id=\"2\"/>\n"
                                   "</layout>\n"),
                         XmlDocument::PLAIN);
    ASSERT_TRUE(document.IsLoaded());

    // An empty node asks for the root element; the XML declaration is not returned as a child.
    const XmlNode root = document.FirstChild(XmlNode());
    EXPECT_EQ(document.NodeName(root), "layout");
    EXPECT_EQ(document.GetAttribute(root, "version"), "2");
    // Comments, text and CDATA appear as children named "#comment", "#text" and "#cdata-section".
    // Text made only of whitespace between elements is not listed; only the "text" after Window
    // is.
    EXPECT_EQ(ChildNames(document, root), (std::vector<std::string>{"#comment", "Window", "#text",
                                                                    "#cdata-section", "window"}));

    // The first of two matches, whatever its letter case; text whose content equals the
    // name is not an element and is never found.
    const XmlNode window = document.FindChild(root, "WINDOW");
    EXPECT_EQ(document.GetAttribute(window, "id"), "1");
    // The text "item" inside Window equals the name searched for, but it is not an element, so
    // nothing is found.
    EXPECT_TRUE(document.FindChild(window, "item").empty());
    EXPECT_TRUE(document.FindChild(root, "missing").empty());

    const XmlNode text = document.FirstChild(window);
    // The node here is the "item" text. It has no attributes and no children. Attribute names
    // match only in their exact case, so "ID" finds nothing.
    EXPECT_EQ(document.NodeName(text), XmlDocument::TEXT_NODE_NAME);
    EXPECT_EQ(document.GetAttribute(text, "id"), "");
    EXPECT_EQ(document.GetAttribute(window, "ID"), "");
    EXPECT_EQ(document.GetAttribute(window, "absent"), "");
    EXPECT_TRUE(document.FirstChild(text).empty());
}

TEST(XmlDocumentTest, NoneGivesNoneAndEmptyText) {
    XmlDocument closed;
    EXPECT_FALSE(closed.IsLoaded());
    // Every query on a never-opened document, given an empty node, returns none or "" without
    // failing.
    EXPECT_TRUE(closed.FirstChild(XmlNode()).empty());
    EXPECT_TRUE(closed.NextSibling(XmlNode()).empty());
    EXPECT_TRUE(closed.FindChild(XmlNode(), "a").empty());
    EXPECT_EQ(closed.NodeName(XmlNode()), "");
    EXPECT_EQ(closed.GetAttribute(XmlNode(), "a"), "");
}

TEST(XmlDocumentTest, OpenFailsOnAnythingButOneWellFormedDocument) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* content;
    };
    // An empty file, an unclosed element, two roots, bare text and a lone comment all fail to
    // parse. OpenFile returns false and leaves nothing to walk.
    for (const Case& c : {Case{"empty", ""}, Case{"unclosed", "<config><pfile></config>"},
                          Case{"two roots", "<config/><config/>"}, Case{"not xml", "surn"},
                          Case{"comment only", "<!-- config -->"}}) {
        SCOPED_TRACE(c.name);
        XmlDocument document;
        EXPECT_FALSE(document.OpenFile(dir.Write("bad.xml", c.content)));
        EXPECT_FALSE(document.IsLoaded());
        EXPECT_TRUE(document.FirstChild(XmlNode()).empty());
    }
    // The constructor that takes a path opens the file at once; a missing file just leaves the
    // document unloaded.
    XmlDocument missing(dir.File("missing.xml"), XmlDocument::PLAIN);
    EXPECT_FALSE(missing.IsLoaded());
}

TEST(XmlDocumentTest, AFailedReopenLeavesTheDocumentClosed) {
    TempDir dir;
    XmlDocument document;
    ASSERT_TRUE(document.OpenFile(dir.Write("good.xml", "<anything/>")));
    EXPECT_EQ(document.NodeName(document.FirstChild(XmlNode())), "anything");
    // A failed reopen drops the earlier document instead of keeping it, yet GetPath now names the
    // file that failed.
    EXPECT_FALSE(document.OpenFile(dir.Write("bad.xml", "<a>")));
    EXPECT_FALSE(document.IsLoaded());
    EXPECT_EQ(document.GetPath(), dir.File("bad.xml"));
    // OpenText parses a string, and it works on a document left closed by a failure.
    ASSERT_TRUE(document.OpenText("<other/>"));
    EXPECT_EQ(document.NodeName(document.FirstChild(XmlNode())), "other");
    document.Close();
    EXPECT_FALSE(document.IsLoaded());
}

TEST(XmlDocumentTest, ValuesArriveAsUtf8WhateverTheFileEncoding) {
    // The bytes hold embedded zeros, so the string is built from sizeof minus the literal's
    // terminator rather than read as a C string.
    static const char kUtf16[] = "\xFF\xFE<\0a\0 \0n\0=\0\"\0C\0a\0f\0\xE9\0\"\0/\0>\0";
    TempDir dir;
    const std::string utf8Name = "Caf\xC3\xA9";
    struct Case {
        const char* name;
        std::string content;
    };
    // Plain UTF-8, UTF-8 with a byte order mark, a declared Latin-1 file and UTF-16LE must all
    // give the attribute as the same UTF-8 bytes.
    for (const Case& c :
         {Case{"utf-8", "<a n=\"" + utf8Name + "\"/>"},
          Case{"utf-8 with byte order mark", "\xEF\xBB\xBF<a n=\"" + utf8Name + "\"/>"},
          Case{"latin-1 declared",
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"Caf\xE9\"/>"},
          Case{"utf-16le", std::string(kUtf16, sizeof kUtf16 - 1)}}) {
        SCOPED_TRACE(c.name);
        XmlDocument document;
        ASSERT_TRUE(document.OpenFile(dir.Write("a.xml", c.content)));
        EXPECT_EQ(document.GetAttribute(document.FirstChild(XmlNode()), "n"), utf8Name);
    }
}

TEST(XmlDocumentTest, ScrambledFilesAreDescrambledBeforeParsing) {
    TempDir dir;
    // The plain text is written beside the target as name plus ".xml" and encoded into path, which
    // the constructor or OpenScrambled then reads.
    const auto scramble = [&](const std::string& name, const std::string& xml) {
        const std::string path = dir.File(name);
        EXPECT_EQ(CEncodeProxy().Encode(dir.Write(name + ".xml", xml), path),
                  CEncodeProxy::Result::Ok);
        return path;
    };
    XmlDocument document(scramble("good.cf", "<config><pfile/></config>"), XmlDocument::SCRAMBLED);
    ASSERT_TRUE(document.IsLoaded());
    EXPECT_EQ(document.NodeName(document.FirstChild(XmlNode())), "config");

    // Not scrambled, not there, or scrambled but not well-formed: nothing is loaded.
    for (const std::string& path :
         {dir.Write("plain.cf", "<config><pfile/></config>"), dir.File("missing.cf"),
          scramble("broken.cf", "<config><pfile></config>")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(document.OpenScrambled(path));
        EXPECT_FALSE(document.IsLoaded());
    }
}

// A layout or catalogue file is read only when it is a regular file within its cap.
TEST(XmlDocumentBoundsTest, OversizeAndSpecialFilesAreNotRead) {
    TempDir dir;
    XmlDocument document;
    // The padding alone fills the cap, so with the tags added the file exceeds it and the default
    // read refuses it as TooLarge.
    const std::string huge = dir.Write(
        "ui.xml", "<config>" + std::string(XmlDocument::kMaxPlainFileSize, ' ') + "</config>");
    EXPECT_FALSE(document.OpenFile(huge));
    EXPECT_EQ(document.GetReadResult(), CFileUtil::ReadResult::TooLarge);
    // A second argument raises the cap for this one call. Cap plus 64 covers the 17 bytes of
    // "<config>" and "</config>".
    EXPECT_TRUE(document.OpenFile(huge, XmlDocument::kMaxPlainFileSize + 64));
    EXPECT_EQ(document.GetReadResult(), CFileUtil::ReadResult::Ok);
    // A FIFO and /dev/zero are not regular files, so neither is read; reading them could block or
    // never end.
    for (const std::string& special : {dir.Fifo("ui.fifo"), std::string("/dev/zero")}) {
        EXPECT_FALSE(document.OpenFile(special)) << special;
        EXPECT_EQ(document.GetReadResult(), CFileUtil::ReadResult::NotRegular) << special;
        EXPECT_FALSE(document.OpenScrambled(special)) << special;
        EXPECT_EQ(document.GetDecodeResult(), CEncodeProxy::Result::NotRegularFile) << special;
        // OpenScrambled reports the refusal through its decode result and leaves the read result
        // at Ok.
        EXPECT_EQ(document.GetReadResult(), CFileUtil::ReadResult::Ok) << special;
    }
}
