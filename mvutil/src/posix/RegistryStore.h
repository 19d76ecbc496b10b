#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The registry store: trees of keys with typed values, one tree per root, kept in an SQLite
// database in the user's configuration folder and shared by every process of the user.
namespace mvutil::posix {

// Value types, numbered as the registry numbers them.
enum RegistryType : int { kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

// The code of a write whose arguments cannot be stored.
extern const int kRegistryInvalidArgument;

// A key: its root and the key names from the top. No names means the root itself.
struct RegistryKey {
    std::uint32_t root;
    std::vector<std::string> names;
};

// $XDG_CONFIG_HOME/morvane/registry.db.
std::string RegistryStorePath();

// The value's bytes; false when the key or the value is missing or the store cannot be read.
bool ReadRegistryValue(const RegistryKey& key, const std::string& valueName, std::string& data);
// Creates the key as needed and sets the value, all in one transaction; 0 on success, else the
// store's result code (never 0).
int WriteRegistryValue(const RegistryKey& key, const std::string& valueName, int type,
                       const std::string& data);
// Reads the value (empty when missing) and writes what the change makes of it, in one
// transaction that no other thread or process writes in between; 0 on success, else the store's
// result code (never 0).
int UpdateRegistryValue(const RegistryKey& key, const std::string& valueName, int type,
                        const std::function<std::string(const std::string&)>& change);
// Appends the names of the key's subkeys, ordered by name ignoring case; false when the key is
// missing or the store cannot be read.
bool ListRegistrySubKeys(const RegistryKey& key, std::vector<std::string>& names);

}  // namespace mvutil::posix
