/*
 * Looks up user accounts in the password database and the session's login name, always returning
 * an empty string instead of failing. FindAccount takes a callable that wraps one reentrant lookup
 * (getpwuid_r or getpwnam_r), hands it a scratch buffer sized from sysconf's hint and doubles the
 * buffer while the lookup reports ERANGE. It copies the name and home out of the entry before the
 * buffer goes away. LoginName applies the same growth to getlogin_r, and SessionUserName falls
 * back to $LOGNAME when that gives nothing.
 */
#include "posix/Users.h"

#include "posix/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace mvutil::posix {

namespace {

// Holds owned copies of the entry's strings, because the entry's pointers refer into FindAccount's
// local buffer.
struct Account {
    std::string name;
    std::string home;
};

// Runs a reentrant user-database lookup, growing its buffer until the entry fits.
template <typename Lookup>
std::optional<Account> FindAccount(Lookup lookup) {
    // sysconf gives -1 when there is no fixed limit, and the buffer then starts at 1024 bytes.
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
    while (true) {
        passwd entry{};
        passwd* result = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &result);
        // ERANGE means the entry did not fit, so the buffer goes 1024, 2048, 4096 and so on; once
        // it holds 1 MiB, a further ERANGE drops to the nullopt below.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A return of 0 with a null result means no such account; it is treated the same as a
        // failure.
        if (error != 0 || result == nullptr) {
            return std::nullopt;
        }
        return Account{entry.pw_name, entry.pw_dir};
    }
}

std::optional<Account> ProcessAccount() {
    // The effective user, so a set-user-ID process gets the account it acts as.
    const uid_t uid = geteuid();
    return FindAccount([uid](passwd* entry, char* buffer, std::size_t size, passwd** result) {
        return getpwuid_r(uid, entry, buffer, size, result);
    });
}

std::string LoginName() {
    const long hint = sysconf(_SC_LOGIN_NAME_MAX);
    // The hint leaves out the terminating NUL, hence +1; doubling on ERANGE stops at 4096 bytes.
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) + 1 : 256);
    while (true) {
        const int error = getlogin_r(buffer.data(), buffer.size());
        if (error == ERANGE && buffer.size() < 4096) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 ? std::string(buffer.data()) : std::string();
    }
}

}  // namespace

std::string ProcessUserName() {
    const auto account = ProcessAccount();
    return account ? account->name : std::string();
}

std::string SessionUserName() {
    const std::string name = LoginName();
    // getlogin_r fails without a controlling terminal, which is when LOGNAME is consulted.
    return name.empty() ? GetVariable("LOGNAME") : name;
}

std::string HomeOfUser(const std::string& name) {
    const auto account =
        FindAccount([&name](passwd* entry, char* buffer, std::size_t size, passwd** result) {
            return getpwnam_r(name.c_str(), entry, buffer, size, result);
        });
    return account ? account->home : std::string();
}

std::string ProcessUserHome() {
    const auto account = ProcessAccount();
    return account ? account->home : std::string();
}

}  // namespace mvutil::posix
