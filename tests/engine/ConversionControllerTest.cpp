#include "engine/ConversionController.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/TestCatalogue.h"
#include "mvutil/CRegUtil.h"
#include "mvutil/TimeBean.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kCatalogue = R"(<config>
  <product>
    <parameter name="CFG_UPDATE_URL" value="https://example.org/update"/>
    <parameter name="CFG_RENAME_POSTFIX" value="_new"/>
  </product>
  <pfile>
    <item title="Sound" type="audio"><parameter name="extension" value="wav"/></item>
    <item title="Picture and sound" type="video"><parameter name="extension" value="mkv"/></item>
  </pfile>
</config>)";

std::string ReadValue(const std::string& key, const std::string& name) {
    return CRegUtil().GetCStringRegSZValue(HKEY_CURRENT_USER, key, name);
}

}  // namespace

TEST(ConversionControllerTest, OffersTheUpdateAgainOnlyOnAnotherDay) {
    TestCatalogue catalogue(kCatalogue);
    std::string today = "2024-05-01";
    ConversionController controller;
    controller.SetRegistryPath("Software\\MorvaneTest\\Update");
    controller.SetDateSource([&today] { return today; });

    std::string url = "unchanged";
    EXPECT_EQ(controller.ShouldOfferUpdate(url), 1) << "LastUpdateDate never written";
    EXPECT_EQ(url, "https://example.org/update");

    controller.MarkUpdateOffered();
    EXPECT_EQ(ReadValue("Software\\MorvaneTest\\Update", "LastUpdateDate"), "2024-05-01");
    url = "unchanged";
    EXPECT_EQ(controller.ShouldOfferUpdate(url), 0) << "the same day";
    EXPECT_EQ(url, "unchanged");

    today = "2024-05-02";
    EXPECT_EQ(controller.ShouldOfferUpdate(url), 1) << "the next day";
    EXPECT_EQ(url, "https://example.org/update");

    // Without a date source of its own the controller takes today's date.
    controller.SetDateSource(nullptr);
    controller.MarkUpdateOffered();
    EXPECT_EQ(ReadValue("Software\\MorvaneTest\\Update", "LastUpdateDate"),
              TimeBean().GetDateString());
}

TEST(ConversionControllerTest, AnEmptyRegistryPathUsesTheProgramsKey) {
    ConversionController controller;
    EXPECT_EQ(controller.GetRegistryPath(), "Software\\Morvane");
    controller.SetRegistryPath("Software\\Other");
    EXPECT_EQ(controller.GetRegistryPath(), "Software\\Other");
    controller.SetRegistryPath("");
    EXPECT_EQ(controller.GetRegistryPath(), "Software\\Morvane");
    EXPECT_EQ(controller.SetOptCode("q"), 0);
    EXPECT_EQ(ReadValue("Software\\Morvane", "OptCode"), "q");
    EXPECT_EQ(ReadValue("", "OptCode"), "") << "nothing lands below the root";
}

TEST(ConversionControllerTest, StopsNeverTouchTheValueEveryEncoderShares) {
    TempDir dir;
    // Another window's run is going: the shared OptCode is "c".
    ConversionController other;
    other.SetRegistryPath("Software\\MorvaneTest\\Shared");
    ASSERT_EQ(other.SetOptCode("c"), 0);
    {
        ConversionController idle;
        idle.SetRegistryPath("Software\\MorvaneTest\\Shared");
        EXPECT_EQ(idle.GetProgress(), nullptr) << "no record before the first Convert";
        EXPECT_EQ(idle.RequestStop(), 0);
        EXPECT_TRUE(idle.WaitForRun(0)) << "nothing runs";
    }
    EXPECT_EQ(ReadValue("Software\\MorvaneTest\\Shared", "OptCode"), "c");

    // Someone stopped every run; a new conversion sets the value back before it starts.
    ASSERT_EQ(other.SetOptCode("q"), 0);
    std::string output = dir.File("out.avi");
    EXPECT_LT(other.Convert(dir.File("missing.avi"), output, "No such profile", 1), 0)
        << "the probe's code";
    EXPECT_EQ(ReadValue("Software\\MorvaneTest\\Shared", "OptCode"), "c");
    ASSERT_NE(other.GetProgress(), nullptr) << "the record exists all the same";
    EXPECT_FALSE(other.GetProgress()->IsFinished());
    EXPECT_EQ(output, dir.File("out.avi"));
}

TEST(ConversionControllerTest, RefusesASourceTheProfileCannotServe) {
    TempDir dir;
    TestCatalogue catalogue(kCatalogue);
    const std::string pictureOnly = dir.File("picture.mkv");
    const std::string soundOnly = dir.File("sound.wav");
    fixtures::ClipSpec picture;
    picture.width = 64;
    picture.height = 48;
    picture.audio = false;
    fixtures::ClipSpec sound;
    sound.video = false;
    ASSERT_TRUE(fixtures::MakeClip(pictureOnly, picture));
    ASSERT_TRUE(fixtures::MakeClip(soundOnly, sound));

    ConversionController controller;
    controller.SetRegistryPath("Software\\MorvaneTest\\Refuse");
    std::string output = dir.File("out.wav");
    EXPECT_EQ(controller.Convert(pictureOnly, output, "Sound", 1), EncoderProcess::START_NO_AUDIO);
    output = dir.File("out.mkv");
    EXPECT_EQ(controller.Convert(soundOnly, output, "Picture and sound", 1),
              EncoderProcess::START_NO_VIDEO);
    EXPECT_EQ(controller.Convert(soundOnly, output, "No such profile", 1),
              EncoderProcess::START_NO_VIDEO)
        << "an unknown title converts as the fresh set, a video profile";
}
