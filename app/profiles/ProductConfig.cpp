// The product settings accessors of ProfileCatalogue.
#include "profiles/ProductConfig.h"

#include <algorithm>
#include <vector>

#include "mvutil/CAppUtil.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"

namespace {

// RFC 3986 percent-encoding: every byte but the unreserved letters, digits and "-._~", so a
// term with "&", "#", "%" or a space cannot change the address it is put into.
std::string PercentEncode(const std::string& text) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += HEX[byte >> 4];
            encoded += HEX[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace

std::string ProfileCatalogue::GetRenamePostfix() const {
    return GetProductValue(CFG_RENAME_POSTFIX);
}

std::string ProfileCatalogue::GetExtensionFilter() const {
    return GetProductValue(CFG_EXTENSION_FILTER);
}

std::string ProfileCatalogue::GetHomeUrl() const {
    return GetProductValue(CFG_HOME_URL);
}

std::string ProfileCatalogue::GetHomeAnchor() const {
    return GetProductValue(CFG_HOME_ARCHOR);
}

std::string ProfileCatalogue::GetSearchEditExample() const {
    return GetProductValue(CFG_SEARCH_EDIT_EXAMPLE);
}

std::string ProfileCatalogue::GetUpdateUrl() const {
    return GetProductValue(CFG_UPDATE_URL);
}

bool ProfileCatalogue::IsExtensionPermitted(const std::string& extension) const {
    const std::string list = GetProductValue(CFG_PERMIT_EXTENSION_LIST);
    if (CStringUtil::EqualsIgnoreCase(list, "all")) {
        return true;
    }
    if (list.empty()) {
        return false;
    }
    // Pieces are neither trimmed nor case-folded: the list is matched byte for byte.
    std::vector<std::string> pieces;
    CStringUtil::Split(list, ",", pieces, 0, "");
    return std::find(pieces.begin(), pieces.end(), extension) != pieces.end();
}

std::string ProfileCatalogue::GetOpenFailSearchUrl(const std::string& term) const {
    return FillSearchTemplate(CFG_OPEN_FAIL_SEARCH_TEMPLET, term);
}

std::string ProfileCatalogue::GetConvertFailSearchUrl(const std::string& term) const {
    return FillSearchTemplate(CFG_CONVERT_FAIL_SEARCH_TEMPLET, term);
}

std::string ProfileCatalogue::GetSearchUrl(const std::string& term) const {
    return FillSearchTemplate(CFG_SEARCH_TEMPLET, term);
}

// The template is data of the catalogue, so it is never used as a format: only its first
// "%s" is replaced, and any other "%" stays as written. Unlike a language text, the rest of an
// address is full of percent escapes ("%2F", "%d0"), which must never be read as placeholders.
std::string ProfileCatalogue::FillSearchTemplate(const char* key, const std::string& term) const {
    std::string url = GetProductValue(key);
    const auto slot = url.find("%s");
    if (slot != std::string::npos) {
        url.replace(slot, 2, PercentEncode(term));
    }
    return url;
}

std::string ProfileCatalogue::GetDefaultInputFolder() const {
    return GetFolder(CFG_DEFAULT_INPUT_PATH);
}

std::string ProfileCatalogue::GetDefaultOutputFolder() const {
    return GetFolder(CFG_DEFAULT_OUTPUT_PATH);
}

std::string ProfileCatalogue::GetFolder(const char* key) const {
    const std::string value = GetProductValue(key);
    if (CStringUtil::EqualsIgnoreCase(value, MY_DOCUMENTS_FOLDER)) {
        return CAppUtil::GetMyDocumentFolder();
    }
    return value;
}
