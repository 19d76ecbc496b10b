#pragma once

#include <string>

// User accounts. Every call into the operating system for them lives in Users.cpp.
namespace mvutil::posix {

// The name of the account the process runs under (its effective user), or empty.
std::string ProcessUserName();
// The user logged on to this session: the login name of the controlling terminal, else
// $LOGNAME; empty when neither is known.
std::string SessionUserName();
// The home directory of a named account, or empty when there is no such account.
std::string HomeOfUser(const std::string& name);
// The home directory of the process's account in the user database, or empty.
std::string ProcessUserHome();

}  // namespace mvutil::posix
