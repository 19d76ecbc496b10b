#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "WindowFolder.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CCommandLineUtil.h"
#include "support/CommaLocale.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/Shell.h"
#include "support/TempDir.h"

using namespace ControlId;

namespace {

constexpr const char* kProfile = "Wide NTSC MP4";

// Keeps the NTSC rate and fits the picture into a 1280*720 frame shown at 1.85: both read and
// write decimal numbers.
constexpr const char* kProfileItem =
    R"(    <item title="Wide NTSC MP4" name="wide" index="5" type="video" show="true">
      <parameter name="extension" value="mp4"/>
      <parameter name="format" value="mp4"/>
      <parameter name="videocompression" value="mpeg4"/>
      <parameter name="framerate" value="original"/>
      <parameter name="aspect" value="1.85"/>
      <parameter name="framesize" value="1280*720"/>
      <parameter name="audioformat" value="aac"/>
      <parameter name="audiobitrate" value="64000"/>
    </item>
)";

// Stands in for the encoder: writes each argument it was given on a line of its own beside
// itself, and ends.
constexpr const char* kRecordingEncoder =
    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname "
    "\"$0\")/arguments\"\n";

}  // namespace

// The window runs inside a Qt application, which switches the process to the user's locale at
// start-up; for a German user "," is then the decimal mark. The window must still start the very
// command line the command-line tool prints for the same source, output and profile.
TEST(CommaLocaleWindowTest, TheWindowBuildsTheCommandLineTheCliPrints) {
    const ScopedCommaLocale locale;
    ASSERT_TRUE(locale.Active());
    const WindowFolder program(WindowFolder::Catalogue(), kProfileItem,
                               [](const ProgramFolder& folder) {
                                   folder.AddFromBuild("morvane-cli");
                                   folder.WriteProgram("convert", kRecordingEncoder);
                               });

    const TempDir dir;
    fixtures::ClipSpec clip;
    clip.frameRate = "30000/1001";
    const std::string source = dir.File("ntsc.mkv");
    ASSERT_TRUE(fixtures::MakeClip(source, clip));
    const std::string folder = std::filesystem::canonical(dir.Path()).string();
    const std::string output = folder + "/wide.mp4";

    const std::string programFolder = CAppUtil::GetAppPath();
    const std::string cliLine =
        RunShell("LC_ALL=C '" + programFolder + "/morvane-cli' command --profile '" + kProfile +
                 "' '" + source + "' '" + output + "' 2>/dev/null")
            .output;
    ASSERT_FALSE(cliLine.empty());
    std::vector<std::string> expected;
    CCommandLineUtil::SplitArguments(cliLine.substr(0, cliLine.find('\n')), expected);
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(expected.front(), programFolder + "/convert");
    expected.erase(expected.begin());

    DrivenMainWindow window;
    window.SetTimerPeriod(20);
    QComboBox* box = window.ProfileBox();
    box->setCurrentIndex(box->findText(QString::fromStdString(kProfile)));
    emit box->activated(box->currentIndex());
    window.BrowseSource(source);
    // Typed roundabout; the window hands the engine its canonical spelling, as the tool does.
    window.Field(kOutputPath)->setText(QString::fromStdString(folder + "//./wide.mp4"));
    window.Button(kConvert)->click();
    const std::string recorded = programFolder + "/arguments";
    ASSERT_TRUE(WaitHandlingEvents([&] {
        return std::filesystem::exists(recorded) && window.IsConverting() == 0;
    })) << "the encoder was not started";
    EXPECT_EQ(Lines(ReadFile(recorded)), expected);
    EXPECT_NE(cliLine.find(" -r 29.970 "), std::string::npos) << cliLine;
}
