#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "mvutil/CEncodeProxy.h"
#include "mvutil/CFileUtil.h"

// A node handed out by XmlDocument: a light handle that needs no release and is valid while
// the document that made it stays open. The empty handle stands for "none".
using XmlNode = pugi::xml_node;

// Read-only access to one XML file: the whole file is parsed on open and kept in memory, and
// the navigation calls never touch the file again. Text crosses this layer as UTF-8.
class XmlDocument {
public:
    // The names NodeName gives nodes that are not elements; no element can carry them.
    static constexpr const char* TEXT_NODE_NAME = "#text";
    static constexpr const char* CDATA_NODE_NAME = "#cdata-section";
    static constexpr const char* COMMENT_NODE_NAME = "#comment";

    enum OpenMode { PLAIN, SCRAMBLED };

    // Closed: nothing loaded until one of the opens succeeds.
    XmlDocument();
    // Runs OpenFile or OpenScrambled; check IsLoaded afterwards.
    XmlDocument(const std::string& path, OpenMode mode);
    virtual ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Layout files and other plain documents are read up to this size and no further.
    static constexpr std::size_t kMaxPlainFileSize = 4u << 20;

    // Parse a plain XML file of at most maxBytes (a regular file, read without blocking). True
    // when the document and its root element are present.
    bool OpenFile(const std::string& path, std::size_t maxBytes = kMaxPlainFileSize);
    // Read a scrambled file and parse its text.
    bool OpenScrambled(const std::string& path);
    // Parse XML held in memory; path is only remembered, to name the source.
    bool OpenText(const std::string& text, const std::string& path = {});

    bool IsLoaded() const;
    // Why the plain file of the last open was not read; Ok when it was read (whether or not it
    // parsed) and after any other open.
    CFileUtil::ReadResult GetReadResult() const { return m_readResult; }
    // Why the scrambled file of the last open was not read; Ok when it was read (whether or not
    // it parsed) and after any other open.
    CEncodeProxy::Result GetDecodeResult() const { return m_decodeResult; }
    const std::string& GetPath() const { return m_path; }

    // With none: the root element. With a node: its first child, or none.
    XmlNode FirstChild(XmlNode node) const;
    XmlNode NextSibling(XmlNode node) const;
    // The element's name, one of the names above for text, CDATA and comments, empty for none.
    std::string NodeName(XmlNode node) const;
    // The attribute's value; empty when the node is not an element or lacks the attribute.
    std::string GetAttribute(XmlNode node, const std::string& name) const;
    // The first child whose name equals the name ignoring letter case, or none.
    XmlNode FindChild(XmlNode node, const std::string& name) const;

    void Close();

private:
    bool Accept(const pugi::xml_parse_result& result);

    std::string m_path;
    std::unique_ptr<pugi::xml_document> m_document;
    XmlNode m_root;
    CFileUtil::ReadResult m_readResult = CFileUtil::ReadResult::Ok;
    CEncodeProxy::Result m_decodeResult = CEncodeProxy::Result::Ok;
};
