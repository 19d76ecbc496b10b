/*
 * Builds the Debian package from the build tree with cpack and inspects it with dpkg-deb. The test
 * checks the control fields and the file listing, then runs the command-line program from a copy
 * unpacked into a temp root. Every shell command goes through RunShell with paths passed through
 * ShellQuote. Each step asserts on its exit status before later steps rely on the package file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// cpack builds the package from this build: its control fields name the computed library
// dependencies and the ones no linker sees, it holds the whole program folder under /usr with
// the commands on PATH, and the programs run from a root it is unpacked into.
TEST(DebianPackageTest, PackageHoldsTheProgramAndNamesItsDependencies) {
    TempDir work;
    const ShellRun pack =
        RunShell("cd " + ShellQuote(work.Str()) + " && cpack -G DEB --config " +
                 ShellQuote(std::string(MORVANE_BUILD_DIR) + "/CPackConfig.cmake"));
    ASSERT_EQ(pack.status, 0) << pack.output;
    // The file name comes from the package name, the build's version macro and amd64; if the file
    // is missing, the assertion fails with cpack's output.
    const std::string deb = work.File("morvane_" MORVANE_VERSION "_amd64.deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << pack.output;

    const auto field = [&](const std::string& name) {
        std::string value = RunShell("dpkg-deb -f " + ShellQuote(deb) + " " + name).output;
        // dpkg-deb ends each field with a newline, which would break the exact comparisons below.
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    };
    EXPECT_EQ(field("Package"), "morvane");
    EXPECT_EQ(field("Version"), MORVANE_VERSION);
    EXPECT_EQ(field("Architecture"), "amd64");
    EXPECT_EQ(field("Section"), "video");
    EXPECT_FALSE(field("Maintainer").empty());
    const std::string depends = field("Depends");
    for (const char* package :
         {"libc6", "libstdc++6", "libqt6widgets6", "libqt6dbus6", "libavformat59", "libsqlite3-0",
          "libpugixml1v5", "ffmpeg", "qt6-qpa-plugins", "fonts-liberation"}) {
        // This is a substring check, so a listed name also passes when it is only the prefix of a
        // longer package name.
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
    }
    EXPECT_EQ(depends.find("mvutil"), std::string::npos) << "the private library is no package";
    EXPECT_NE(field("Recommends").find("qt6-translations-l10n"), std::string::npos);

    const std::string contents = RunShell("dpkg-deb -c " + ShellQuote(deb)).output;
    for (const char* entry :
         {"./usr/bin/morvane -> ../lib/morvane/morvane",
          "./usr/bin/morvane-cli -> ../lib/morvane/morvane-cli", "./usr/lib/morvane/convert",
          "./usr/lib/morvane/libmvutil.so", "./usr/lib/morvane/config/pfile.cf",
          "./usr/lib/morvane/config/ui.xml", "./usr/lib/morvane/config/config.ini",
          "./usr/lib/morvane/config/installed", "./usr/lib/morvane/en/MVLanguage.so",
          "./usr/lib/morvane/de/MVLanguage.so", "./usr/lib/morvane/fr/MVLanguage.so",
          "./usr/share/applications/org.morvane.Morvane.desktop",
          "./usr/share/metainfo/org.morvane.Morvane.metainfo.xml",
          "./usr/share/icons/hicolor/scalable/apps/org.morvane.Morvane.svg",
          "./usr/share/man/man1/morvane.1.gz", "./usr/share/man/man1/morvane-cli.1.gz",
          "./usr/share/bash-completion/completions/morvane-cli",
          "./usr/share/doc/morvane/copyright"}) {
        EXPECT_NE(contents.find(entry), std::string::npos) << entry;
    }
    // Any entry whose path contains "test" or "bench" anywhere fails these checks, not only
    // program names.
    EXPECT_EQ(contents.find("test"), std::string::npos) << "no test program is packed";
    EXPECT_EQ(contents.find("bench"), std::string::npos);

    TempDir root;
    ASSERT_EQ(RunShell("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(root.Str())).status, 0);
    // Runs the link in the unpacked tree, without installing the package, and expects the profile
    // list from it.
    const ShellRun profiles = RunShell(ShellQuote(root.File("usr/bin/morvane-cli")) + " profiles");
    EXPECT_EQ(profiles.status, 0) << profiles.output;
    EXPECT_NE(profiles.output.find("MP3 - 192 kbit/s\n"), std::string::npos);
    // With -L, file follows the usr/bin link to the real program before reporting whether it is
    // stripped.
    EXPECT_EQ(
        RunShell("file -L " + ShellQuote(root.File("usr/bin/morvane"))).output.find("not stripped"),
        std::string::npos)
        << "the packed programs are stripped";
    // Debian's machine-readable copyright format, naming the licence the metainfo names.
    const std::string copyright = ReadFile(root.File("usr/share/doc/morvane/copyright"));
    // rfind at position 0 succeeds only when the text starts with the header line.
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u);
    EXPECT_NE(copyright.find("\nLicense: LicenseRef-proprietary\n"), std::string::npos);
    EXPECT_NE(ReadFile(root.File("usr/share/applications/org.morvane.Morvane.desktop"))
                  .find("\nExec=/usr/bin/morvane %F\n"),
              std::string::npos);
}
