/*
 * Exercises the conversion controller against a small profile catalogue and the per-user registry.
 * It covers the once-a-day update offer kept in a LastUpdateDate value, and the fallback registry
 * path used when none is set. It checks how idle stops and failed starts treat the shared OptCode
 * value, and which source and profile pairs Convert refuses. It also checks what facts about the
 * source reach the encoder process through an environment variable. Tests that really encode
 * install a shell script as the current program folder's "convert", then wait on the progress
 * record Convert creates until it reports finished.
 */
#include "engine/ConversionController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "contract/SourceFactsLine.h"
#include "engine/ConversionProgress.h"
#include "engine/StartResult.h"
#include "engine/TestCatalogue.h"
#include "engine/UpdateOffer.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CRegUtil.h"
#include "mvutil/TimeBean.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

// Each item's title is what Convert's profile argument names, and its type decides whether a
// source must carry sound, pictures or both, as the refusal test checks case by case.
constexpr const char* kCatalogue = R"(<config>
  <product>
    <parameter name="CFG_UPDATE_URL" value="https://example.org/update"/>
    <parameter name="CFG_RENAME_POSTFIX" value="_new"/>
  </product>
  <pfile>
    <item title="Sound" type="audio"><parameter name="extension" value="wav"/></item>
    <item title="Picture and sound" type="video"><parameter name="extension" value="mkv"/></item>
    <item title="Picture" type="videoonly"><parameter name="extension" value="mkv"/></item>
    <item title="Still" type="picture"><parameter name="extension" value="png"/></item>
  </pfile>
</config>)";

// Reads a string value under HKEY_CURRENT_USER; the registry-path test expects an empty string
// back for a value that was never written.
std::string ReadValue(const std::string& key, const std::string& name) {
    return CRegUtil().GetCStringRegSZValue(HKEY_CURRENT_USER, key, name);
}

}  // namespace

TEST(ConversionControllerTest, OffersTheUpdateAgainOnlyOnAnotherDay) {
    const std::string key = "Software\\MorvaneTest\\Update";
    const std::string updateUrl = "https://example.org/update";
    std::string today = "2024-05-01";
    UpdateOffer offer;
    // The lambda captures the day by reference, so reassigning it later changes what the same
    // offer object sees without building a new one.
    offer.SetDateSource([&today] { return today; });

    std::string url = "unchanged";
    // With no stored date the offer returns 1 and copies the update URL into the out-parameter; a
    // 0 result leaves that parameter as it was.
    EXPECT_EQ(offer.ShouldOffer(key, updateUrl, url), 1) << "LastUpdateDate never written";
    EXPECT_EQ(url, updateUrl);

    // MarkOffered stores the day from the date source, so a ShouldOffer on that same day then
    // returns 0.
    offer.MarkOffered(key);
    EXPECT_EQ(ReadValue(key, "LastUpdateDate"), "2024-05-01");
    url = "unchanged";
    EXPECT_EQ(offer.ShouldOffer(key, updateUrl, url), 0) << "the same day";
    EXPECT_EQ(url, "unchanged");

    // A different day from the stored one is enough to offer again; nothing here requires it to be
    // later.
    today = "2024-05-02";
    EXPECT_EQ(offer.ShouldOffer(key, updateUrl, url), 1) << "the next day";
    EXPECT_EQ(url, updateUrl);

    // The controller's offer is this one, under the controller's registry path.
    offer.MarkOffered(key);
    // The offer was just marked for the second day under this key, and the controller reads that
    // same value, so its own ShouldOfferUpdate with the same day gives 0.
    ConversionController controller;
    controller.SetRegistryPath(key);
    controller.SetDateSource([&today] { return today; });
    EXPECT_EQ(controller.ShouldOfferUpdate(url), 0) << "marked today through the offer";

    // Without a date source of its own the controller takes today's date.
    controller.SetDateSource(nullptr);
    // With the date source cleared, the stored value must equal TimeBean's date string, so the
    // expected text comes from the same formatter.
    controller.MarkUpdateOffered();
    EXPECT_EQ(ReadValue("Software\\MorvaneTest\\Update", "LastUpdateDate"),
              TimeBean().GetDateString());
}

TEST(ConversionControllerTest, AnEmptyRegistryPathUsesTheProgramsKey) {
    ConversionController controller;
    // A fresh controller and one given an empty path both report the program's default key.
    EXPECT_EQ(controller.GetRegistryPath(), "Software\\Morvane");
    controller.SetRegistryPath("Software\\Other");
    EXPECT_EQ(controller.GetRegistryPath(), "Software\\Other");
    controller.SetRegistryPath("");
    EXPECT_EQ(controller.GetRegistryPath(), "Software\\Morvane");
    // SetOptCode returns 0 on success and writes under the default key; the last check shows an
    // empty path is never used as the key itself.
    EXPECT_EQ(controller.SetOptCode("q"), 0);
    EXPECT_EQ(ReadValue("Software\\Morvane", "OptCode"), "q");
    EXPECT_EQ(ReadValue("", "OptCode"), "") << "nothing lands below the root";
}

TEST(ConversionControllerTest, StopsNeverTouchTheValueEveryEncoderShares) {
    TempDir dir;
    TestCatalogue catalogue(kCatalogue);
    // Another window's run is going: the shared OptCode is "c".
    ConversionController other;
    other.SetRegistryPath("Software\\MorvaneTest\\Shared");
    ASSERT_EQ(other.SetOptCode("c"), 0);
    {
        // An idle controller has no progress record, stops with 0 and reports no run; leaving the
        // scope also destroys it, and none of this may rewrite the shared value set above.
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
    // The missing source makes the start fail with the probe's negative code, yet by then Convert
    // has already put OptCode back from "q" to "c".
    EXPECT_LT(other.Convert(catalogue.Get(), dir.File("missing.avi"), output, "No such profile", 1),
              0)
        << "the probe's code";
    EXPECT_EQ(ReadValue("Software\\MorvaneTest\\Shared", "OptCode"), "c");
    // The progress record is created even when the start fails, and it is never marked finished.
    ASSERT_NE(other.GetProgress(), nullptr) << "the record exists all the same";
    EXPECT_FALSE(other.GetProgress()->IsFinished());
    // The output argument is taken by reference; on this failure it comes back unchanged.
    EXPECT_EQ(output, dir.File("out.avi"));
}

TEST(ConversionControllerTest, RefusesASourceTheProfileCannotServe) {
    TempDir dir;
    TestCatalogue catalogue(kCatalogue);
    const std::string pictureOnly = dir.File("picture.mkv");
    const std::string soundOnly = dir.File("sound.wav");
    // A 64x48 clip with no sound track, and a clip with no picture track, let each refusal be
    // tested separately.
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
    // A sound profile given a picture-only source is refused with NoAudio, before any encoder
    // runs.
    EXPECT_EQ(controller.Convert(catalogue.Get(), pictureOnly, output, "Sound", 1),
              ToCode(StartResult::NoAudio));
    output = dir.File("out.mkv");
    EXPECT_EQ(controller.Convert(catalogue.Get(), soundOnly, output, "Picture and sound", 1),
              ToCode(StartResult::NoVideo));
    // An unknown title behaves like a video profile, so a sound-only source is refused with
    // NoVideo.
    EXPECT_EQ(controller.Convert(catalogue.Get(), soundOnly, output, "No such profile", 1),
              ToCode(StartResult::NoVideo))
        << "an unknown title converts as the fresh set, a video profile";
    // Every kind but sound makes pictures.
    EXPECT_EQ(controller.Convert(catalogue.Get(), soundOnly, output, "Picture", 1),
              ToCode(StartResult::NoVideo));
    output = dir.File("out.png");
    EXPECT_EQ(controller.Convert(catalogue.Get(), soundOnly, output, "Still", 1),
              ToCode(StartResult::NoVideo));

    // Facts read before (off the window's thread) are what the start goes by: no probe of its
    // own reads the file again.
    MediaInfo soundFacts;
    // These facts list only an audio stream, whatever the file on disk holds.
    soundFacts.AddAudioStream(1, 128000, 44100, 2);
    output = dir.File("out.mkv");
    // The picture-only file would pass, but the supplied facts say it has no picture, so NoVideo
    // shows Convert judged by them and not by a probe of its own.
    EXPECT_EQ(controller.Convert(catalogue.Get(), pictureOnly, output, "Picture and sound", 1,
                                 &soundFacts),
              ToCode(StartResult::NoVideo));
}

// One run probes its source once: the engine hands the encoder what its probe found, for the
// file as it stood then.
TEST(ConversionControllerTest, TheEncoderIsHandedTheStartsFactsOfTheSource) {
    ProgramFolder program;
    const std::string handed = program.Path() + "/handed";
    const std::string encoder = program.Write(
        "convert", "#!/bin/sh\nprintf '%s' \"$MORVANE_SOURCE_FACTS\" > '" + handed + "'\n");
    // owner_all sets the script's permissions to owner read, write and execute, so it can be run.
    std::filesystem::permissions(encoder, std::filesystem::perms::owner_all);
    program.MakeCurrent();
    TempDir dir;
    TestCatalogue catalogue(kCatalogue);
    const std::string source = dir.File("clip.mkv");
    fixtures::ClipSpec clip;
    clip.width = 64;
    clip.height = 48;
    ASSERT_TRUE(fixtures::MakeClip(source, clip));

    ConversionController controller;
    controller.SetRegistryPath("Software\\MorvaneTest\\Handed");
    std::string output = dir.File("out.mkv");
    // A 0 result only means the run started; the handed file is complete once the progress record
    // says finished.
    ASSERT_EQ(controller.Convert(catalogue.Get(), source, output, "Picture and sound", 1), 0);
    const auto progress = controller.GetProgress();
    ASSERT_TRUE(WaitUntil([&] { return progress->IsFinished(); }));
    std::string line;
    std::getline(std::ifstream(handed), line);
    SourceFactsLine::Facts facts;
    ASSERT_TRUE(SourceFactsLine::Parse(line, facts)) << line;
    // The facts carry the inode, size and nanosecond modification time of the source at probe
    // time, and they must match the file's current stamp.
    const CFileUtil::FileStamp stamp = CFileUtil::GetFileStamp(source);
    EXPECT_EQ(facts.inode, stamp.inode);
    EXPECT_EQ(facts.size, stamp.size);
    EXPECT_EQ(facts.modifiedNs, stamp.modifiedNs);
    EXPECT_EQ(facts.demuxer, "matroska,webm");
    EXPECT_NEAR(facts.duration, clip.seconds, 0.1);
    ASSERT_EQ(facts.video.size(), 1u);
    EXPECT_EQ(facts.video[0].decodable, 1);
    ASSERT_EQ(facts.audio.size(), 1u);
    EXPECT_EQ(facts.audio[0].decodable, 1);

    // Facts read before go with the state of the file they were read from: once the file has
    // changed, the encoder will not take them for it. Facts that name no state are not handed.
    const auto handedBy = [&](const MediaInfo* given) {
        std::string out = dir.File("out.mkv");
        EXPECT_EQ(controller.Convert(catalogue.Get(), source, out, "Picture and sound", 1, given),
                  0);
        const auto run = controller.GetProgress();
        EXPECT_TRUE(WaitUntil([&] { return run->IsFinished(); }));
        std::string text;
        std::getline(std::ifstream(handed), text);
        return text;
    };
    MediaInfo before;
    ASSERT_EQ(MediaProbe::Probe(source, before), 0);
    // Moving the modification time three seconds ahead after the probe makes the file's state
    // differ from the one the facts were read for.
    std::filesystem::last_write_time(
        source, std::filesystem::last_write_time(source) + std::chrono::seconds(3));
    ASSERT_TRUE(SourceFactsLine::Parse(handedBy(&before), facts));
    // The handed facts keep the probe-time stamp, not the new one, so the encoder can tell they
    // describe an earlier state of the file.
    EXPECT_EQ(facts.modifiedNs, stamp.modifiedNs);
    EXPECT_NE(facts.modifiedNs, CFileUtil::GetFileStamp(source).modifiedNs);
    MediaInfo madeUp;
    madeUp.AddVideoStream(1, 0, 25, 1);
    madeUp.AddAudioStream(1, 128000, 44100, 2);
    // Facts built by hand name no file state, so nothing is handed and the script writes an empty
    // line.
    EXPECT_EQ(handedBy(&madeUp), "");
}
