#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mvutil/Export.h"

// A registry root, passed by value as a handle. Each root is a tree of its own in the store.
enum class HKEY : std::uint32_t {};
// The current user's root, the one the program keeps its values under.
inline constexpr HKEY HKEY_CURRENT_USER = static_cast<HKEY>(0x80000001u);

// Values under registry keys, kept in the user's registry store
// ($XDG_CONFIG_HOME/morvane/registry.db, shared by every process of the user).
//
// A sub key is a path of key names separated by "\"; empty names are skipped, so an empty sub
// key is the root itself. Key and value names compare ignoring ASCII case and keep the spelling
// they were created with; an empty value name is the key's default value. Writes create the
// key as needed and return 0 on success, else the store's result code (SQLite's, never 0). Reads
// of a missing key or value, or of a store that cannot be opened, leave the result empty or
// unchanged. Any number of threads and processes may use the store at once.
class MVUTIL_API CRegUtil {
public:
    // The value's bytes up to the first NUL, whatever its type.
    std::string GetCStringRegSZValue(HKEY root, const std::string& subKey,
                                     const std::string& valueName) const;
    // Stores the text's bytes (up to a NUL, without one) as REG_SZ.
    int SaveCStringRegSZValue(HKEY root, const std::string& subKey, const std::string& valueName,
                              const std::string& text) const;

    // Reads the text (empty when missing) and stores what the change makes of it, with no other
    // write of any process in between: how several processes add to one value without losing
    // each other's part.
    int UpdateCStringRegSZValue(HKEY root, const std::string& subKey, const std::string& valueName,
                                const std::function<std::string(const std::string&)>& change) const;
    // Always 0. The number receives the value's first 4 bytes (little-endian) when it can be
    // read; a shorter value replaces only as many low bytes.
    int GetRegDwordValue(HKEY root, const std::string& subKey, const std::string& valueName,
                         std::uint32_t* value) const;
    // Stores 4 bytes, little-endian, as REG_DWORD.
    int SaveRegDwordValue(HKEY root, const std::string& subKey, const std::string& valueName,
                          std::uint32_t value) const;
    // Always 0. The buffer receives at most 4 bytes of the value, the size every save writes.
    int GetRegBinaryValue(HKEY root, const std::string& subKey, const std::string& valueName,
                          unsigned char* buffer) const;
    // Stores the first 4 bytes at the pointer as REG_BINARY.
    int SaveRegBinaryValue(HKEY root, const std::string& subKey, const std::string& valueName,
                           const unsigned char* bytes) const;

    // Appends the names of the key's subkeys, ordered by name ignoring case; returns how many.
    int EnumAllSubNode(HKEY root, const std::string& subKey, std::vector<std::string>& names) const;
    // As EnumAllSubNode, keeping the names that start with the prefix (case-sensitive).
    int EnumSpecialKey(HKEY root, const std::string& subKey, const std::string& prefix,
                       std::vector<std::string>& names) const;

private:
    // A null value name is the default value.
    std::string GetContent(HKEY root, const char* subKey, const char* valueName) const;
    int SetContent(HKEY root, const char* subKey, const char* valueName, const char* text) const;
};
