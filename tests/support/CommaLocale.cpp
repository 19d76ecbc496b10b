/*
 * Provides a comma-decimal locale for tests. It uses the system's own de_DE.UTF-8 when that is
 * installed and LOCPATH is unset; otherwise it builds the locale once with localedef into a
 * private folder that LOCPATH names. It switches the whole process to it for the life of a scope.
 */
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "support/ScopedEnv.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

bool SystemHasLocale(const char* name) {
    // newlocale only tests whether the locale can be had. The result is freed at once, and the
    // process locale is untouched.
    const locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return false;
    }
    freelocale(locale);
    return true;
}

}  // namespace

bool CommaLocale::Prepare(std::string& localePath) {
    localePath.clear();
    // When LOCPATH is already set, locale lookup searches its folder, so the system locale is used
    // only when LOCPATH is unset.
    if (std::getenv("LOCPATH") == nullptr && SystemHasLocale(kName)) {
        return true;
    }
    // Built once per program; the folder lives as long as the program.
    static const TempDir folder;
    // The static initializer runs localedef at most once per program; later calls reuse its result
    // and the same folder.
    static const bool built = [] {
        return RunShell("localedef -i de_DE -f UTF-8 " + ShellQuote(folder.File(kName))).status ==
               0;
    }();
    EXPECT_TRUE(built) << "localedef could not build " << kName
                       << " (is the \"locales\" package installed?)";
    localePath = folder.Str();
    return built;
}

ScopedCommaLocale::ScopedCommaLocale() {
    // The current locale name is copied into a string before the switch, because the next
    // setlocale call may overwrite the text it returns. The destructor restores it even when the
    // switch failed.
    m_previous = std::setlocale(LC_ALL, nullptr);
    std::string localePath;
    if (!CommaLocale::Prepare(localePath)) {
        return;
    }
    if (!localePath.empty()) {
        m_localePath = std::make_unique<ScopedEnv>("LOCPATH", localePath);
    }
    // setlocale succeeding is not enough on its own; the decimal mark must actually read ",".
    m_active = std::setlocale(LC_ALL, CommaLocale::kName) != nullptr && DecimalMarkIsComma();
    EXPECT_TRUE(m_active) << "the process did not switch to " << CommaLocale::kName;
}

ScopedCommaLocale::~ScopedCommaLocale() {
    std::setlocale(LC_ALL, m_previous.c_str());
}

bool DecimalMarkIsComma() {
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}
