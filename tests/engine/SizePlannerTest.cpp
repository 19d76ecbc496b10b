/*
 * Tests SizePlanner, which turns a byte limit, a length and the facts of a source and a profile
 * into a plan: video and sound bit rates, a frame that may be reduced, one or two passes and an
 * optional cap, or a refusal with its reason. Video and Sound build requests by hand, and
 * PlannedBytes works out again what a plan comes to, so each table row can be held against its
 * limit. MakeRequest derives a request from a FakeSource and a ProfileParameters. Plan computes
 * the SizePlan, and Apply writes it back into the profile. EncoderCommand then turns that profile
 * into a command line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "engine/EncoderCommand.h"
#include "engine/FakeSource.h"
#include "engine/SizeLimitText.h"
#include "engine/SizePlanner.h"
#include "profiles/ProfileParameters.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Decimal megabytes, the same unit SizeLimitText reads for M.
constexpr long long MB = 1000000;

// A video request with one sound stream at 128 kbit/s, in MP4 through libx264; frame size and rate
// default to 1280x720 at 30 frames a second.
SizePlanner::Request Video(long long limit, double seconds, int width = 1280, int height = 720,
                           double fps = 30.0) {
    SizePlanner::Request request;
    request.limitBytes = limit;
    request.durationSeconds = seconds;
    request.hasVideo = true;
    request.audioStreams = 1;
    request.container = "mp4";
    request.width = width;
    request.height = height;
    request.frameRate = fps;
    request.audioRate = 128000;
    request.videoCodec = "libx264";
    return request;
}

// A sound-only request with one stream and no video fields set; a rate of 0 is the case where the
// planner gives the sound whatever room there is.
SizePlanner::Request Sound(long long limit, double seconds, long long rate,
                           const std::string& container = "mp3") {
    SizePlanner::Request request;
    request.limitBytes = limit;
    request.durationSeconds = seconds;
    request.audioOnly = true;
    request.audioStreams = 1;
    request.container = container;
    request.audioRate = rate;
    return request;
}

// What the planned streams and the container come to.
long long PlannedBytes(const SizePlanner::Request& request, const SizePlan& plan) {
    const double seconds = request.durationSeconds;
    // A capped plan's video is counted over the clip plus kCapBufferSeconds, so the check allows
    // for that much more video than the clip's own length.
    const double videoSeconds = plan.capped ? seconds + SizePlanner::kCapBufferSeconds : seconds;
    // Rates are bits a second, and every sound stream carries the plan's one sound rate; the sum
    // is divided by 8 and truncated to whole bytes.
    const long long payload = static_cast<long long>(
        (plan.videoRate * videoSeconds + plan.audioRate * plan.audioStreams * seconds) / 8.0);
    // OverheadBytes takes the payload as well as the container and the length, so the container's
    // share can grow with the payload.
    return payload + SizePlanner::OverheadBytes(request.container, seconds, payload);
}

}  // namespace

// The worked case: 5 MB for a minute of 720p30 with 128 kbit/s of sound in MP4.
TEST(SizePlanner, FillsTheLimitAndShrinksAFrameBelowTheFloor) {
    // Worked through the planner's own figures: 5000000 x 0.97 - 16384 - 72000 = 4761616 bytes,
    // divided by 1.005 is 4737926, x 8 / 60 is 631723 bit/s for everything, less 128000 for the
    // sound.
    const SizePlan plan = SizePlanner::Plan(Video(5 * MB, 60.0));
    ASSERT_EQ(plan.result, SizePlan::Result::Ok);
    // (5 MB x 0.97 - 16384 - 1200 B/s x 60 s) / 1.005 x 8 / 60 s - 128000
    EXPECT_EQ(plan.videoRate, 503000);
    EXPECT_EQ(plan.audioRate, 128000);
    EXPECT_FALSE(plan.audioLowered);
    // 503723 / (0.03 x 30) pixels, in 16:9 steps of 32x18 (31 of them).
    EXPECT_TRUE(plan.frameReduced);
    // 559692 pixels of room allow 31 steps of 32x18 (992x558 = 553536 pixels) but not 32 (1024x576
    // = 589824), so the largest step count that fits is taken.
    EXPECT_EQ(plan.width, 992);
    EXPECT_EQ(plan.height, 558);
    EXPECT_FALSE(plan.belowFloor);
    EXPECT_TRUE(plan.twoPass);
    EXPECT_FALSE(plan.capped);
    EXPECT_EQ(SizePlanner::Describe(plan),
              "video 503 kbit/s in two passes, sound 128 kbit/s, frame 992x558 (reduced from "
              "1280x720 to keep the picture sharp), about 4.8 MB of 5 MB");
    // At 10 MB the frame keeps its size: 1147 kbit/s is above x264's floor for 720p30.
    const SizePlan roomier = SizePlanner::Plan(Video(10 * MB, 60.0));
    // The same arithmetic at 10 MB gives about 1147173 bit/s, cut to 1147000; the floor is 0.03 x
    // 30 x 1280 x 720 = 829440, so there is no need to shrink the frame.
    EXPECT_EQ(roomier.videoRate, 1147000);
    EXPECT_FALSE(roomier.frameReduced);
}

TEST(SizePlanner, PlansTable) {
    struct Row {
        const char* name;
        SizePlanner::Request request;
        SizePlan::Result result;
        // A value of -1 is only ever used for rows whose result is not Ok, where the sound rate is
        // never reached.
        long long audioRate;  // -1: not checked
        bool reduced;
        bool twoPass;
        bool capped;
    };
    // The roomy request has plenty of bytes, so its row expects two passes at the profile's frame
    // and sound rate, with no cap.
    SizePlanner::Request roomy = Video(100 * MB, 60.0);
    SizePlanner::Request twoTracks = Video(25 * MB, 60.0);
    twoTracks.audioStreams = 2;
    // With x265 and a quality setting under a generous limit, the plan keeps the quality setting
    // and only adds a cap, with no passes.
    SizePlanner::Request crf = Video(100 * MB, 60.0);
    crf.constantQuality = true;
    crf.videoCodec = "libx265";
    SizePlanner::Request x265Tight = Video(25 * MB, 60.0);
    x265Tight.constantQuality = true;
    x265Tight.videoCodec = "libx265";
    SizePlanner::Request x264Quality = Video(25 * MB, 60.0);
    x264Quality.constantQuality = true;
    SizePlanner::Request x264Generous = Video(100 * MB, 60.0);  // 0.44 bit a pixel
    x264Generous.constantQuality = true;
    // Four seconds in 150 kB: the sound is lowered until it takes no more than the picture.
    SizePlanner::Request shortClip = Video(150000, 4.0);
    shortClip.audioRate = 192000;
    // MPEG-2 cannot make a frame under 0.2 bit a pixel: 117 kB for 4 s lowers the sound to 48
    // kbit/s for its smallest frame; 60 kB cannot be reached at all.
    SizePlanner::Request dvd = Video(117000, 4.0, 720, 576, 25.0);
    // At 48 kbit/s the output comes to (129600 + 48000) x 4 / 8 = 88800 bytes plus 16384 + 4000 +
    // 2664 for the program stream, 111848 in all, which is under 117000; at 64 kbit/s it would be
    // 120088, over the limit.
    dvd.videoCodec = "mpeg2video";
    dvd.container = "dvd";
    dvd.audioRate = 192000;
    SizePlanner::Request dvdTiny = dvd;
    dvdTiny.limitBytes = 60000;
    // 1440x1080 is 4:3, and the ratio check below holds a reduced frame to exactly that ratio.
    SizePlanner::Request square = Video(3 * MB, 60.0, 1440, 1080);
    SizePlanner::Request mpeg4Quality = Video(40 * MB, 60.0);
    mpeg4Quality.constantQuality = true;
    // mpeg4 with a fixed quantiser cannot take a cap, so the row expects two passes and no cap.
    mpeg4Quality.videoCodec = "mpeg4";
    mpeg4Quality.container = "avi";
    SizePlanner::Request hevcRate = Video(25 * MB, 60.0);
    hevcRate.videoCodec = "libx265";
    SizePlanner::Request vp9 = Video(25 * MB, 60.0);
    vp9.constantQuality = true;
    vp9.videoCodec = "vp9";
    vp9.container = "webm";
    SizePlanner::Request vp9Generous = vp9;
    vp9Generous.limitBytes = 100 * MB;
    // A 25 MB MP4 request moved to MPEG-TS, whose overhead OverheadBytes counts in the fill check.
    SizePlanner::Request ts = Video(25 * MB, 60.0);
    ts.container = "mpegts";
    // Width, height and frame rate are all 0; the plan still gives Ok with two passes but never
    // reduces the frame.
    SizePlanner::Request unknownFrame = Video(10 * MB, 60.0, 0, 0, 0.0);
    SizePlanner::Request noSound = Video(10 * MB, 60.0);
    noSound.audioStreams = 0;
    // A picture request gets Result::Picture, with a refusal text in place of rates.
    SizePlanner::Request picture = Video(10 * MB, 60.0);
    picture.picture = true;
    SizePlanner::Request mp3 = Sound(1400000, 120.0, 192000);  // 89 kbit/s of room
    // Naming libmp3lame makes the planner take 80 kbit/s from that encoder's table, the rate just
    // below the 89 kbit/s of room.
    mp3.audioCodec = "libmp3lame";
    // 1411200 bit/s for 120 s is 21168000 bytes of sound: that fits 30 MB and is kept, but with
    // the rate fixed, 10 MB gives FixedSound.
    SizePlanner::Request wavFits = Sound(30 * MB, 120.0, 1411200, "wav");
    wavFits.audioRateFixed = true;
    SizePlanner::Request wavTooBig = wavFits;
    wavTooBig.limitBytes = 10 * MB;
    const Row rows[] = {
        {"a roomy limit keeps frame and sound", roomy, SizePlan::Result::Ok, 128000, false, true,
         false},
        {"ten minutes in 10 MB: sound lowered to 96 then 64 kbit/s, smallest frame",
         Video(10 * MB, 600.0), SizePlan::Result::Ok, 64000, true, true, false},
        {"300 s in 10 MB: sound lowered to 96 kbit/s only", Video(10 * MB, 300.0),
         SizePlan::Result::Ok, 96000, true, true, false},
        {"500 s in 10 MB: sound lowered to 64 kbit/s, no more than the picture",
         Video(10 * MB, 500.0), SizePlan::Result::Ok, 64000, true, true, false},
        {"two sound streams each keep their rate", twoTracks, SizePlan::Result::Ok, 128000, false,
         true, false},
        {"a quality setting the encoder keeps under a cap", crf, SizePlan::Result::Ok, 128000,
         false, false, true},
        {"x265's gives way to a bit rate in one pass", x265Tight, SizePlan::Result::Ok, 128000,
         false, false, false},
        {"x264's quality setting gives way to two passes, which fill the limit", x264Quality,
         SizePlan::Result::Ok, 128000, false, true, false},
        {"x264's quality setting stays under a generous limit", x264Generous, SizePlan::Result::Ok,
         128000, false, false, true},
        {"four seconds in 150 kB: the sound lowered, the frame too", shortClip,
         SizePlan::Result::Ok, 96000, true, true, false},
        {"MPEG-2's least rate: sound under its floor step, the smallest frame", dvd,
         SizePlan::Result::Ok, 48000, true, true, false},
        {"MPEG-2 below its least rate even then", dvdTiny, SizePlan::Result::TooSmall, -1, false,
         false, false},
        {"4:3 keeps its exact shape in steps of 8x6", square, SizePlan::Result::Ok, 128000, true,
         true, false},
        {"a quantiser that ignores caps gives way to two passes", mpeg4Quality,
         SizePlan::Result::Ok, 128000, false, true, false},
        {"an encoder without passes gets one", hevcRate, SizePlan::Result::Ok, 128000, false, false,
         false},
        {"VP9's quality setting gives way to a bit rate in two passes", vp9, SizePlan::Result::Ok,
         128000, false, true, false},
        {"VP9's quality setting keeps a bit rate as cap under a generous limit, in two passes",
         vp9Generous, SizePlan::Result::Ok, 128000, false, true, true},
        {"MPEG-TS packets cost more", ts, SizePlan::Result::Ok, 128000, false, true, false},
        {"an unknown frame is never reduced", unknownFrame, SizePlan::Result::Ok, 128000, false,
         true, false},
        {"no sound leaves all to the video", noSound, SizePlan::Result::Ok, 0, false, true, false},
        {"an hour in 1 MB is out of reach", Video(1 * MB, 3600.0), SizePlan::Result::TooSmall, -1,
         false, false, false},
        {"a limit below the container's own bytes", Video(10000, 1.0), SizePlan::Result::TooSmall,
         -1, false, false, false},
        {"unknown length", Video(10 * MB, 0.0), SizePlan::Result::UnknownDuration, -1, false, false,
         false},
        {"pictures have no rate", picture, SizePlan::Result::Picture, -1, false, false, false},
        {"sound: the profile's rate fits", Sound(10 * MB, 120.0, 192000), SizePlan::Result::Ok,
         192000, false, false, false},
        {"sound: two minutes in 1 MB", Sound(1 * MB, 120.0, 192000), SizePlan::Result::Ok, 64000,
         false, false, false},
        {"sound: MP3 takes the rate of its table under the plan's", mp3, SizePlan::Result::Ok,
         80000, false, false, false},
        {"sound: a profile without a rate gets the room", Sound(1 * MB, 120.0, 0, "ogg"),
         SizePlan::Result::Ok, 60000, false, false, false},
        {"sound: too little for 32 kbit/s", Sound(100000, 120.0, 192000),
         SizePlan::Result::TooSmall, -1, false, false, false},
        {"sound: PCM that fits is kept", wavFits, SizePlan::Result::Ok, 1411200, false, false,
         false},
        {"sound: PCM that does not fit", wavTooBig, SizePlan::Result::FixedSound, -1, false, false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SizePlan plan = SizePlanner::Plan(row.request);
        EXPECT_EQ(plan.result, row.result);
        if (row.result != SizePlan::Result::Ok) {
            // A refused plan must carry a reason, and for such a plan Describe gives back exactly
            // that reason.
            EXPECT_FALSE(plan.refusal.empty());
            EXPECT_EQ(SizePlanner::Describe(plan), plan.refusal);
            continue;
        }
        // The sound rate is compared only where the row names one.
        if (row.audioRate >= 0) {
            EXPECT_EQ(plan.audioRate, row.audioRate);
        }
        EXPECT_EQ(plan.frameReduced, row.reduced);
        EXPECT_EQ(plan.twoPass, row.twoPass);
        EXPECT_EQ(plan.capped, row.capped);
        // Every plan stays under the limit, and one that chose its rates freely fills it.
        const long long planned = PlannedBytes(row.request, plan);
        EXPECT_LE(planned, row.request.limitBytes);
        // The 95 % fill check applies to video plans that chose their own rates and to sound
        // lowered with no named codec; sound kept at the profile's rate, or taken from a codec's
        // table as in the MP3 row, may fall well under the limit.
        if ((!row.request.audioOnly && !plan.profileRateKept) ||
            (plan.audioLowered && row.request.audioCodec.empty())) {
            EXPECT_GE(planned, row.request.limitBytes * 0.95);
        }
        if (plan.frameReduced) {
            // A reduced frame has even sides on both axes.
            EXPECT_EQ(plan.width % 2, 0);
            EXPECT_EQ(plan.height % 2, 0);
            // The very shape: a profile's display shape needs no band, its pixels stay square.
            EXPECT_EQ(static_cast<long long>(plan.width) * row.request.height,
                      static_cast<long long>(plan.height) * row.request.width);
            // The smaller side may be one short of kSmallestSide, but no more.
            EXPECT_GE(std::min(plan.width, plan.height), SizePlanner::kSmallestSide - 1);
        }
    }
}

namespace {

// An MP4 profile with AAC at 160 kbit/s, a default video rate and aspect, and a 10 MB limit; the
// codec, extra arguments and frame size vary, and frame size "original" leaves the frame to the
// source.
ProfileParameters Profile(const std::string& codec, const std::string& additional,
                          const std::string& frameSize = "original") {
    ProfileParameters p;
    p.itemTypeName = "video";
    p.itemType = PROFILE_ITEM_VIDEO;
    p.extension = "mp4";
    p.format = "mp4";
    p.videoCompression = codec;
    p.videoBitrate = "default";
    p.audioFormat = "aac";
    p.audioBitrate = "160000";
    p.frameSize = frameSize;
    p.aspect = "default";
    p.additionalArguments = additional;
    p.sizeLimit = 10 * MB;
    return p;
}

// The profile as the plan leaves it, and the plan.
ProfileParameters Fitted(const SourceFacts& source, double seconds, ProfileParameters p,
                         SizePlan& plan) {
    // The profile is taken by value, so Apply changes only this copy; the plan reaches the caller
    // through the reference.
    plan = SizePlanner::Plan(SizePlanner::MakeRequest(source, seconds, p));
    SizePlanner::Apply(plan, p);
    return p;
}

}  // namespace

TEST(SizePlanner, RequestComesFromSourceAndProfile) {
    FakeSource source;
    source.width = 720;
    source.height = 576;
    source.pixelAspectNum = 64;  // PAL widescreen: shown as 1024x576
    source.pixelAspectDen = 45;
    source.audioStreams = 2;
    ProfileParameters p = Profile("h264", "-preset veryfast -crf 23 -pix_fmt yuv420p");
    const SizePlanner::Request request = SizePlanner::MakeRequest(source, 42.0, p);
    EXPECT_EQ(request.limitBytes, 10 * MB);
    EXPECT_DOUBLE_EQ(request.durationSeconds, 42.0);
    EXPECT_TRUE(request.hasVideo);
    EXPECT_EQ(request.audioStreams, 2);
    EXPECT_EQ(request.container, "mp4");
    // The request holds the frame as shown, not as stored: 720 x 64 / 45 = 1024 wide, at the
    // stored height of 576.
    EXPECT_EQ(request.width, 1024);
    EXPECT_EQ(request.height, 576);
    EXPECT_DOUBLE_EQ(request.frameRate, 25.0);
    EXPECT_EQ(request.audioRate, 160000);
    // The profile's h264 appears in the request as the name of its encoder, libx264.
    EXPECT_EQ(request.videoCodec, "libx264");
    // The -crf in the extra arguments is what makes the request constant quality.
    EXPECT_TRUE(request.constantQuality);

    p.frameSize = "640*360";
    p.frameRate = "30000/1001";
    p.videoBitrate = "2.5M";
    p.additionalArguments = "-preset veryfast";
    const SizePlanner::Request own = SizePlanner::MakeRequest(source, 42.0, p);
    // A set frame size "640*360" replaces the source's displayed frame.
    EXPECT_EQ(own.width, 640);
    EXPECT_EQ(own.height, 360);
    // "30000/1001" is read as a fraction, about 29.97 frames a second.
    EXPECT_NEAR(own.frameRate, 29.97, 0.01);
    EXPECT_EQ(own.videoRate, 2500000);
    // With -crf gone from the extra arguments and a bit rate set, the request is no longer
    // constant quality.
    EXPECT_FALSE(own.constantQuality);
    // Rates are read as the check and the encoder read them: a small m is no mega.
    for (const auto& [text, bits] : {std::pair<const char*, long long>{"2500k", 2500000},
                                     {"2Mi", 2097152},
                                     {"2m", 0},
                                     {"2g", 0}}) {
        // 2Mi is 2 x 1048576 = 2097152, while a lower-case m or g gives a rate of 0.
        p.videoBitrate = text;
        EXPECT_EQ(SizePlanner::MakeRequest(source, 42.0, p).videoRate, bits) << text;
    }
    // An ending stands for the muxer ffmpeg writes it with.
    p.format.clear();
    p.extension = "M4V";
    // With no format set, the extension picks the muxer even in capitals: M4V maps to ipod.
    EXPECT_EQ(SizePlanner::MakeRequest(source, 42.0, p).container, "ipod");

    ProfileParameters wav;
    wav.itemType = PROFILE_ITEM_AUDIO;
    wav.extension = "wav";
    wav.audioFormat = "pcm_s16le";
    wav.audioBitrate = "default";
    wav.audioFrequency = "44100";
    wav.sizeLimit = MB;
    const SizePlanner::Request sound = SizePlanner::MakeRequest(source, 42.0, wav);
    // An audio profile makes the request sound-only even though the source has a frame, and the
    // source's two sound streams become one.
    EXPECT_TRUE(sound.audioOnly);
    EXPECT_FALSE(sound.hasVideo);
    EXPECT_EQ(sound.audioStreams, 1);  // one stream in a sound file
    EXPECT_TRUE(sound.audioRateFixed);
    // PCM's rate is fixed by its form: 44100 samples x 2 channels x 16 bits = 1411200 bit/s.
    EXPECT_EQ(sound.audioRate, 44100 * 2 * 16);
}

// What reaches the command line for each kind of rate control.
TEST(SizePlanner, ApplyWritesThePlanIntoTheProfile) {
    FakeSource source;
    source.width = 1280;
    source.height = 720;
    SizePlan plan;

    // x265's quality setting stays under a generous limit, under a cap of one second's buffer.
    ProfileParameters generous =
        Profile("libx265", "-preset fast -crf 26 -maxrate 9M -pix_fmt yuv420p");
    generous.sizeLimit = 100 * MB;
    ProfileParameters crf = Fitted(source, 60.0, generous, plan);
    ASSERT_TRUE(plan.capped);
    const std::string rate = std::to_string(plan.videoRate);
    // The profile's -maxrate 9M is removed and the plan's rate is appended as both -maxrate and
    // -bufsize; -crf 26 stays, and no bit rate or pass is written.
    EXPECT_EQ(crf.additionalArguments,
              "-preset fast -crf 26 -pix_fmt yuv420p -maxrate " + rate + " -bufsize " + rate);
    EXPECT_EQ(crf.videoBitrate, "default");
    EXPECT_EQ(crf.pass, "");
    EXPECT_EQ(crf.audioBitrate, "160000");

    // x264's gives way to a bit rate in two passes; the profile's own cap stays a cap.
    ProfileParameters x264 =
        Fitted(source, 60.0,
               Profile("libx264", "-preset veryfast -crf 23 -maxrate 9M -pix_fmt yuv420p"), plan);
    ASSERT_FALSE(plan.capped);
    // -crf 23 is removed and the plan's rate goes into videoBitrate with pass "2", while the
    // profile's -maxrate 9M is left where it was.
    EXPECT_EQ(x264.additionalArguments, "-preset veryfast -maxrate 9M -pix_fmt yuv420p");
    EXPECT_EQ(x264.videoBitrate, std::to_string(plan.videoRate));
    EXPECT_EQ(x264.pass, "2");

    // VP9's quality setting takes the plan's bit rate in place of its "-b:v 0".
    ProfileParameters generousVp9 =
        Profile("libvpx-vp9", "-crf 32 -b:v 0 -deadline good -row-mt 1");
    generousVp9.sizeLimit = 100 * MB;
    ProfileParameters vp9 = Fitted(source, 60.0, generousVp9, plan);
    ASSERT_TRUE(plan.capped);
    // -b:v 0 is removed and the plan's rate is written; -crf 32 stays, so this plan is both capped
    // and run in two passes.
    EXPECT_EQ(vp9.additionalArguments, "-crf 32 -deadline good -row-mt 1");
    EXPECT_EQ(vp9.videoBitrate, std::to_string(plan.videoRate));
    EXPECT_EQ(vp9.pass, "2");

    // A fixed quantiser knows no cap: it gives way to a bit rate in two passes.
    ProfileParameters mpeg4 =
        Fitted(source, 60.0, Profile("mpeg4", "-q:v 3 -pix_fmt yuv420p"), plan);
    ASSERT_TRUE(plan.twoPass);
    // -q:v 3 is removed, leaving only the pixel format.
    EXPECT_EQ(mpeg4.additionalArguments, "-pix_fmt yuv420p");
    EXPECT_EQ(mpeg4.videoBitrate, std::to_string(plan.videoRate));
    EXPECT_EQ(mpeg4.pass, "2");
    const std::string mpeg4Rate = std::to_string(plan.videoRate);

    // A smaller frame: the source's own shape is stretched exactly; a profile's frame keeps
    // its fitting rule.
    ProfileParameters original = Fitted(source, 1200.0, Profile("libx264", ""), plan);
    ASSERT_TRUE(plan.frameReduced);
    // For an "original" frame, Apply writes the plan's frame in the profile's "W*H" form and sets
    // resizeMethod "1".
    EXPECT_EQ(original.frameSize, std::to_string(plan.width) + "*" + std::to_string(plan.height));
    EXPECT_EQ(original.resizeMethod, "1");
    ProfileParameters own = Profile("libx264", "", "1280*720");
    own.resizeMethod = "2";
    own = Fitted(source, 1200.0, own, plan);
    // A profile that names its own frame keeps its own resizeMethod, "2" here.
    EXPECT_EQ(own.resizeMethod, "2");
    // Apply also writes the plan's sound rate over the profile's 160000.
    EXPECT_EQ(own.audioBitrate, std::to_string(plan.audioRate));

    // The command line carries the plan and the limit for the encoder to check.
    std::string output = "/out/a.mp4";
    const std::string line = EncoderCommand::BuildCommandLine(source, output, mpeg4);
    EXPECT_THAT(line, HasSubstr(" -pass 2 "));
    EXPECT_THAT(line, HasSubstr(" -b " + mpeg4Rate + " "));
    // The limit goes on the command line as -sizelimit, right before -y.
    EXPECT_THAT(line, HasSubstr(" -sizelimit 10000000 -y "));
    EXPECT_THAT(line, Not(HasSubstr("-q:v")));
}

// A refusal says what the smallest output would hold and what that comes to.
TEST(SizePlanner, RefusalsCarryTheirArithmetic) {
    SizePlanner::Request dvd = Video(60000, 4.0, 720, 576, 25.0);
    dvd.videoCodec = "mpeg2video";
    dvd.container = "dvd";
    dvd.audioRate = 192000;
    struct Row {
        const char* name;
        SizePlanner::Request request;
        const char* refusal;
    };
    // The texts carry cut figures: 129600 bit/s shows as 129 kbit/s, and 80800 + 16384 + 4000 +
    // 2424 = 103608 bytes shows as 103.6 kB. For sound, 32000 x 120 / 8 = 480000 bytes, and the
    // container brings it to 488.1 kB.
    const Row rows[] = {
        // 0.2 x 180 x 144 x 25 = 129600 bit/s and 32 kbit/s of sound for 4 s: 80800 B, and the
        // program stream's 16384 + 4000 + 3 % of that.
        {"MPEG-2 at its least", dvd,
         "A limit of 60 kB cannot be reached: 4 s of video at 129 kbit/s, the least its encoder "
         "makes of a 180x144 frame, and sound at 32 kbit/s come to 103.6 kB with the container."},
        {"sound at its least", Sound(100000, 120.0, 192000),
         "A limit of 100 kB cannot be reached: 120 s of sound at 32 kbit/s (the least this plan "
         "gives sound) come to 488.1 kB with the container."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SizePlan plan = SizePlanner::Plan(row.request);
        EXPECT_EQ(plan.result, SizePlan::Result::TooSmall);
        // Each refusal text is compared whole, figures and wording alike.
        EXPECT_EQ(plan.refusal, row.refusal);
    }
}
