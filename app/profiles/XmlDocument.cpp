/*
 * Loads one XML document into memory from a plain file, a scrambled file or text already in
 * memory, and hands out node handles for read-only walking. Every open first clears the previous
 * one, both file opens pass their text on to OpenText, and Accept keeps the parse only when it has
 * exactly one top-level element; any failure leaves the object closed. When a file could not be
 * read, GetReadResult or GetDecodeResult keeps the reason and m_path keeps the file.
 */
#include "profiles/XmlDocument.h"

#include "mvutil/CEncodeProxy.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CStringUtil.h"

namespace {

// Comments and processing instructions stay in the tree as nodes of their own, as readers
// of the file must skip them; whitespace between elements is dropped.
constexpr unsigned PARSE_OPTIONS = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

}  // namespace

XmlDocument::XmlDocument() = default;

XmlDocument::XmlDocument(const std::string& path, OpenMode mode) {
    if (mode == SCRAMBLED) {
        OpenScrambled(path);
    } else {
        OpenFile(path);
    }
}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::OpenFile(const std::string& path, std::size_t maxBytes) {
    std::string text;
    // Close runs before the path and reason are stored, because Close resets m_readResult to Ok
    // and would erase them.
    const CFileUtil::ReadResult read = CFileUtil::ReadFileContent(path, text, maxBytes);
    if (read != CFileUtil::ReadResult::Ok) {
        Close();
        m_path = path;
        m_readResult = read;
        return false;
    }
    return OpenText(text, path);
}

bool XmlDocument::OpenScrambled(const std::string& path) {
    Close();
    m_path = path;
    std::string text;
    // A decode failure leaves no document; the reason is stored after Close, for the same cause as
    // in OpenFile.
    const CEncodeProxy::Result decoded = CEncodeProxy().Decode(path, text);
    if (decoded != CEncodeProxy::Result::Ok) {
        m_decodeResult = decoded;
        return false;
    }
    return OpenText(text, path);
}

bool XmlDocument::OpenText(const std::string& text, const std::string& path) {
    Close();
    m_path = path;
    // Close has freed the previous document, so handles taken from it are no longer valid.
    m_document = std::make_unique<pugi::xml_document>();
    return Accept(m_document->load_buffer(text.data(), text.size(), PARSE_OPTIONS));
}

bool XmlDocument::Accept(const pugi::xml_parse_result& result) {
    int elements = 0;
    if (result) {
        // Only element children count, so comments and processing instructions around the root do
        // not, and a failed parse counts 0. Example: "<!--x--><a/>" counts 1 and loads; "<a/><b/>"
        // counts 2 and closes.
        for (XmlNode child = m_document->first_child(); child; child = child.next_sibling()) {
            elements += child.type() == pugi::node_element ? 1 : 0;
        }
    }
    // The parser tolerates several top-level elements; a well-formed document has exactly one.
    if (elements != 1) {
        Close();
        return false;
    }
    m_root = m_document->document_element();
    return true;
}

bool XmlDocument::IsLoaded() const {
    return m_document != nullptr && !m_root.empty();
}

XmlNode XmlDocument::FirstChild(XmlNode node) const {
    if (node.empty()) {
        return m_root;
    }
    return node.first_child();
}

XmlNode XmlDocument::NextSibling(XmlNode node) const {
    return node.next_sibling();
}

std::string XmlDocument::NodeName(XmlNode node) const {
    switch (node.type()) {
        case pugi::node_pcdata:
            return TEXT_NODE_NAME;
        case pugi::node_cdata:
            return CDATA_NODE_NAME;
        case pugi::node_comment:
            return COMMENT_NODE_NAME;
        default:
            return node.name();
    }
}

std::string XmlDocument::GetAttribute(XmlNode node, const std::string& name) const {
    if (node.type() != pugi::node_element) {
        return {};
    }
    return node.attribute(name.c_str()).value();
}

XmlNode XmlDocument::FindChild(XmlNode node, const std::string& name) const {
    for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
        // Names are compared through NodeName, so asking for "#text" finds the first text child.
        if (CStringUtil::EqualsIgnoreCase(NodeName(child), name)) {
            return child;
        }
    }
    return {};
}

void XmlDocument::Close() {
    m_readResult = CFileUtil::ReadResult::Ok;
    m_decodeResult = CEncodeProxy::Result::Ok;
    m_root = XmlNode();
    m_document.reset();
}
