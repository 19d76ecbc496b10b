/*
 * Converts a one-second noisy clip with picture and sound through each title of the shipped
 * catalogue, one parameterised case per title, and checks the result against what that title's
 * parameters predict. The suite fixture makes the clip and loads the catalogue once, and every
 * case shares them through static members. The title list is read separately at registration,
 * before any fixture exists. Expected frame size and pixel shape come from the command line the
 * engine itself builds; container and codec names come from ffprobe's JSON and are looked up in
 * two name tables. A second test writes a catalogue of its own, one item per permitted value of
 * the shared danger table, encodes it with the CLI and converts through each item.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "contract/VideoLevels.h"
#include "engine/EncoderCommand.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "support/DangerCases.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/Shell.h"
#include "support/TempDir.h"

#include <pugixml.hpp>

// The proof that the shipped catalogue works: every profile converts a tiny clip with picture
// and sound through morvane-cli convert, and the output is what the profile says.

namespace {

// The catalogue copied next to the built binaries, read both by the suite and by the title list.
std::string ShippedCatalogue() {
    return fixtures::BinDir() + "/config/pfile.cf";
}

// Called at registration by INSTANTIATE_TEST_SUITE_P and by the count check, so it loads a
// catalogue of its own rather than the fixture's, which does not exist yet.
std::vector<std::string> ShippedTitles() {
    ProfileCatalogue catalogue;
    catalogue.Load(ShippedCatalogue());
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    return titles;
}

// The codec name the media libraries report for what an encoder writes.
const std::map<std::string, std::string> kCodecOfEncoder = {
    {"libx264", "h264"},   {"libx265", "hevc"},
    {"libvpx-vp9", "vp9"}, {"libsvtav1", "av1"},
    {"mpeg4", "mpeg4"},    {"mpeg2video", "mpeg2video"},
    {"gif", "gif"},        {"mjpeg", "mjpeg"},
    {"png", "png"},        {"aac", "aac"},
    {"libopus", "opus"},   {"libmp3lame", "mp3"},
    {"ac3", "ac3"},        {"libvorbis", "vorbis"},
    {"flac", "flac"},      {"pcm_s16le", "pcm_s16le"},
};

// The container names the media libraries report for what a muxer writes.
const std::map<std::string, std::set<std::string>> kContainersOfMuxer = {
    {"mp4", {"mp4"}},           {"mov", {"mov"}},
    {"matroska", {"matroska"}}, {"webm", {"webm"}},
    {"avi", {"avi"}},           {"dvd", {"mpeg"}},
    {"gif", {"gif"}},           {"image2", {"image2", "png_pipe", "jpeg_pipe"}},
    {"mp3", {"mp3"}},           {"opus", {"ogg"}},
    {"ogg", {"ogg"}},           {"flac", {"flac"}},
    {"wav", {"wav"}},
};

// The picture a profile's command should produce; ExpectedFrame always starts width and height
// from the source, so the zero defaults never reach a comparison.
struct Frame {
    int width = 0;
    int height = 0;
    double pixelShape = 1.0;  // the pixel aspect the display shape gives the frame
};

// The final frame by the command builder's rules: the -s size, grown by the pad bands or cut
// by the crop bands; the source's own size when the line gives no size.
Frame ExpectedFrame(const MediaInfo& source, const ProfileParameters& parameters) {
    // Only a name for the command line; the test never runs that command.
    std::string output = "/nonexistent/out";
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(EncoderCommand::BuildCommandLine(source, output, parameters),
                                     arguments);
    // An absent band option reads as 0 through operator[], so a line with no pad or crop leaves
    // the size as it was set.
    std::map<std::string, int> numbers;
    Frame frame{source.GetWidth(), source.GetHeight()};
    // i + 1 < size keeps each option's value in range; a last word with no value after it is
    // ignored.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-s") {
            EXPECT_TRUE(
                EncoderCommand::ParseFrameSize(arguments[i + 1], frame.width, frame.height));
        } else if (CStringUtil::IsStartWith(arguments[i], "-pad", false) ||
                   CStringUtil::IsStartWith(arguments[i], "-crop", false)) {
            // Each -pad* and -crop* option is kept under its exact name; a value that is not a
            // number counts as 0.
            numbers[arguments[i]] = CStringUtil::ToInt(arguments[i + 1], 0);
        }
    }
    // Example: -s 160x120 with -padtop 12 and -padbottom 12 gives 160x144; crop bands subtract in
    // the same way.
    frame.width +=
        numbers["-padleft"] + numbers["-padright"] - numbers["-cropleft"] - numbers["-cropright"];
    frame.height +=
        numbers["-padtop"] + numbers["-padbottom"] - numbers["-croptop"] - numbers["-cropbottom"];
    // A second pass, because the display shape must be applied to the final, padded or cropped
    // size.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-aspect") {
            // Pixel shape = display aspect × height / width: 4:3 on 160x120 gives 1.333 × 120 /
            // 160 = 1.0, on 160x144 gives 1.333 × 144 / 160 = 1.2. A later -aspect overrides an
            // earlier one.
            frame.pixelShape =
                EncoderCommand::ParseAspect(arguments[i + 1]) * frame.height / frame.width;
        }
    }
    return frame;
}

// Container and codec names, which the probe's facts do not carry, from ffprobe.
nlohmann::json ProbeNames(const std::string& path) {
    // Standard error goes to /dev/null so that only ffprobe's JSON reaches the parser.
    const std::string command =
        "ffprobe -v error -show_entries "
        "format=format_name:stream=codec_type,codec_name -of json '" +
        path + "' 2>/dev/null";
    // With exceptions off, parse returns a discarded value on bad input, which the caller detects
    // with is_object().
    return nlohmann::json::parse(RunShell(command).output, nullptr, false);
}

// The bytes of the first video stream's packets.
long long VideoBytes(const std::string& path) {
    // csv=p=0 prints one packet size per line without a section name, so each line is a bare
    // number.
    const std::string sizes =
        RunShell("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 " +
                 ShellQuote(path))
            .output;
    long long total = 0;
    std::istringstream lines(sizes);
    for (std::string line; std::getline(lines, line);) {
        // A line that is not a number adds 0.
        total += CStringUtil::ToInt(line, 0);
    }
    return total;
}

// "num:den" as a number; 1 for ffprobe's "0:1" (no shape given) and for nothing.
double Ratio(const std::string& text) {
    const auto colon = text.find(':');
    const double num =
        colon == std::string::npos ? 0 : CStringUtil::ToDouble(text.substr(0, colon), 0);
    const double den =
        colon == std::string::npos ? 0 : CStringUtil::ToDouble(text.substr(colon + 1), 0);
    // Without a colon both parts are 0, so the result falls back to 1. Example: "4:3" gives 1.333,
    // "0:1" gives 1.
    return num > 0 && den > 0 ? num / den : 1.0;
}

// An H.264 or HEVC stream keeps to the level it marks: the command caps rate and buffer to that
// level's, and the stream's bytes stay within what a player's buffer takes in its length.
void ExpectWithinMarkedLevel(const std::string& title, const std::string& source,
                             const std::string& output, VideoLevels::Family family) {
    // Level and profile of the first video stream and the format's duration, as flattened keys
    // such as streams.stream.0.level.
    const auto facts = fixtures::Ffprobe(output, "stream=level,profile:format=duration",
                                         {"-select_streams", "v:0"});
    // A missing level key reads as an empty string and so as 0, which the next assertion reports.
    const int idc = CStringUtil::ToInt(
        facts.count("streams.stream.0.level") ? facts.at("streams.stream.0.level") : std::string(),
        0);
    ASSERT_GT(idc, 0) << "no level marked";
    // H.264 marks ten times the level, HEVC thirty times.
    const std::string name =
        family == VideoLevels::Family::H264 ? std::to_string(idc) : std::to_string(idc / 3);
    // Example: an H.264 stream marked 31 and an HEVC stream marked 93 are both looked up as "31".
    const VideoLevels::Level* level = VideoLevels::Find(family, name);
    ASSERT_NE(level, nullptr) << "level " << idc;
    // The limits depend on the profile as well as on the level, so both are passed.
    const std::string profile = CStringUtil::ToLower(facts.at("streams.stream.0.profile"));
    const long long maxRate = VideoLevels::MaxRate(*level, family, profile);
    const long long maxBuffer = VideoLevels::MaxBuffer(*level, family, profile);

    // Asks the CLI for the ffmpeg line of the same title and source without converting; the
    // -maxrate and -bufsize on that line are the caps under test.
    const CliRun command = RunCli({"command", "--ffmpeg", "-p", title, source, output + ".x"});
    ASSERT_EQ(command.status, 0) << command.err;
    std::vector<std::string> words;
    CCommandLineUtil::SplitArguments(command.out, words);
    long long cap = 0;
    long long buffer = 0;
    // If an option appears twice, the later value wins.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "-maxrate") {
            cap = std::atoll(words[i + 1].c_str());
        } else if (words[i] == "-bufsize") {
            buffer = std::atoll(words[i + 1].c_str());
        }
    }
    EXPECT_GT(cap, 0) << "no rate cap for level " << level->name;
    EXPECT_LE(cap, maxRate);
    EXPECT_GT(buffer, 0);
    EXPECT_LE(buffer, maxBuffer);
    const double seconds = CStringUtil::ToDouble(facts.at("format.duration"), 0.0);
    // A player's buffer starts with up to maxBuffer bits and fills at no more than maxRate bits
    // per second, so the total stays within rate × seconds + buffer. Example: 1 s at 2,000,000
    // bit/s with a 2,000,000-bit buffer allows 4,000,000 bits, which is 500,000 bytes.
    EXPECT_LE(VideoBytes(output) * 8.0, maxRate * seconds + maxBuffer) << "level " << level->name;
}

// Parameterised by catalogue title. The source clip and the loaded catalogue are built once per
// suite, and every case reads them without changing them.
class EveryProfileConvertsTest : public testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        // The folder holding the source lives until TearDownTestSuite.
        s_dir = std::make_unique<TempDir>();
        // Grain: every bit the encoder may spend, it spends, so a missing rate cap shows.
        ASSERT_TRUE(fixtures::RunFfmpeg(
            "-f lavfi -i 'testsrc2=size=160x120:rate=25:duration=1,noise=alls=40:allf=t+u' "
            "-f lavfi -i 'sine=frequency=440:duration=1' -c:v libx264 -preset ultrafast -qp 4 "
            "-pix_fmt yuv420p -c:a aac -shortest " +
            ShellQuote(Source())));
        s_catalogue = std::make_unique<ProfileCatalogue>();
        // Every case fills its parameters from this one catalogue, so a failed load stops the
        // suite's setup here.
        ASSERT_EQ(s_catalogue->Load(ShippedCatalogue()), ProfileCatalogue::LoadResult::Ok);
    }
    static void TearDownTestSuite() {
        // Released explicitly, so both objects are destroyed when the suite ends rather than at
        // program exit.
        s_catalogue.reset();
        s_dir.reset();
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, while s_dir is set.
    static std::string Source() { return s_dir->File("source.mp4"); }

    static std::unique_ptr<TempDir> s_dir;
    static std::unique_ptr<ProfileCatalogue> s_catalogue;
};

// Static data members need one definition outside the class.
std::unique_ptr<TempDir> EveryProfileConvertsTest::s_dir;
std::unique_ptr<ProfileCatalogue> EveryProfileConvertsTest::s_catalogue;

// gtest names allow letters, digits and underscores only.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
    // The index prefix keeps names distinct when two titles differ only in characters mapped to
    // '_'. Example: index 3 and "MP3 (192k)" give "3_MP3__192k_".
    std::string name = std::to_string(info.index) + "_";
    for (const char c : info.param) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

}  // namespace

TEST(ShippedProfilesTest, CatalogueIsThere) {
    // A catalogue that is missing or only partly read shows here as too few titles, since
    // ShippedTitles itself does not report a failed load.
    EXPECT_GE(ShippedTitles().size(), 25u);
}

TEST_P(EveryProfileConvertsTest, OutputIsWhatTheProfileSays) {
    const std::string& title = GetParam();
    ProfileParameters parameters;
    // The same parameters the CLI uses for this title, so the expectations follow the catalogue
    // rather than fixed values.
    s_catalogue->FillParameters(title, parameters);
    parameters.renameIfExists = 1;
    parameters.renamePostfix = s_catalogue->GetRenamePostfix();
    MediaInfo source;
    // The source is probed with the same prober as the output, so ExpectedFrame starts from the
    // size the engine sees.
    ASSERT_EQ(MediaProbe::Probe(Source(), source), 0);

    TempDir outputs;
    // Each case gets a fresh folder, so the output name is free and the CLI prints it unchanged.
    const std::string output = outputs.File("out." + parameters.extension);
    const CliRun run = RunCli({"convert", "--profile", title, Source(), output});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, output + "\n");

    MediaInfo result;
    ASSERT_EQ(MediaProbe::Probe(output, result), 0);
    // An audio item keeps only sound and a video item keeps both; any other item type keeps a
    // picture and no sound.
    const bool audioOnly = parameters.itemType == PROFILE_ITEM_AUDIO;
    const bool withSound =
        parameters.itemType == PROFILE_ITEM_AUDIO || parameters.itemType == PROFILE_ITEM_VIDEO;
    EXPECT_EQ(result.GetVideoStreamCount(), audioOnly ? 0 : 1);
    EXPECT_EQ(result.GetAudioStreamCount(), withSound ? 1 : 0);
    if (!audioOnly) {
        const Frame frame = ExpectedFrame(source, parameters);
        EXPECT_EQ(result.GetWidth(), frame.width);
        EXPECT_EQ(result.GetHeight(), frame.height);
        EXPECT_EQ(result.HasVideoDecoder(0), 1);
        const auto shape =
            fixtures::Ffprobe(output, "stream=sample_aspect_ratio", {"-select_streams", "v:0"});
        // A stream without a sample aspect entry is compared as ratio 1.
        const auto sar = shape.find("streams.stream.0.sample_aspect_ratio");
        // The 0.01 tolerance absorbs the rounding between the computed double and ffprobe's
        // integer ratio.
        EXPECT_NEAR(Ratio(sar == shape.end() ? std::string() : sar->second), frame.pixelShape,
                    0.01);
        // An encoder outside every level family maps to None and skips the level check.
        const VideoLevels::Family family = VideoLevels::FamilyOf(parameters.videoCompression);
        if (family != VideoLevels::Family::None) {
            ExpectWithinMarkedLevel(title, Source(), output, family);
        }
    }

    const nlohmann::json names = ProbeNames(output);
    // A discarded parse, from unreadable output or bad JSON, is not an object.
    ASSERT_TRUE(names.is_object()) << "ffprobe could not read " << output;
    // A muxer missing from the table fails the case here instead of throwing later from at().
    ASSERT_TRUE(kContainersOfMuxer.count(parameters.format)) << parameters.format;
    std::vector<std::string> containers;
    // ffprobe can report several comma-separated names for one format, such as
    // "mov,mp4,m4a,3gp,3g2,mj2"; any one of them in the muxer's set is enough.
    CStringUtil::Split(names["format"]["format_name"].get<std::string>(), ",", containers, 0, "");
    bool knownContainer = false;
    for (const std::string& container : containers) {
        knownContainer =
            knownContainer || kContainersOfMuxer.at(parameters.format).count(container);
    }
    EXPECT_TRUE(knownContainer) << names["format"]["format_name"];
    // The codec of each audio or video stream is compared with the encoder the profile names for
    // that kind of stream.
    for (const nlohmann::json& stream : names["streams"]) {
        const std::string type = stream["codec_type"];
        if (type != "audio" && type != "video") {
            continue;  // a DVD's navigation packets, say
        }
        const std::string& encoder =
            type == "audio" ? parameters.audioFormat : parameters.videoCompression;
        ASSERT_TRUE(kCodecOfEncoder.count(encoder)) << "no codec name for " << encoder;
        EXPECT_EQ(stream["codec_name"], kCodecOfEncoder.at(encoder)) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryProfileConvertsTest, testing::ValuesIn(ShippedTitles()),
                         TestName);

// Every value the shared table lets through, as a profile of a catalogue of its own, converts
// through morvane-cli; a value ffmpeg cannot use fails in ffmpeg's own words.
TEST(PermittedValuesTest, AProfileWithEachPermittedValueConverts) {
    // A program folder holding only the CLI, the converter and an empty config folder, which the
    // encoded catalogue fills below.
    ProgramFolder folder;
    for (const char* program : {"morvane-cli", "convert"}) {
        folder.AddFromBuild(program);
    }
    std::filesystem::create_directories(folder.Path() + "/config");
    const std::string cli = folder.Path() + "/morvane-cli";
    TempDir work;
    fixtures::ClipSpec clip;
    clip.width = 160;
    clip.height = 120;
    clip.seconds = 0.4;
    const std::string source = work.File("source.mp4");
    ASSERT_TRUE(fixtures::MakeClip(source, clip));

    std::string items;
    std::vector<const danger::Case*> cases;
    // Only cases that should convert, or that ffmpeg itself should refuse, become profiles; other
    // verdicts are not run here.
    for (const danger::Case& c : danger::kCases) {
        if (c.verdict != danger::Verdict::Converts && c.verdict != danger::Verdict::FfmpegRefuses) {
            continue;
        }
        const std::string extension = c.extension;
        // The case's extension decides the item type: jpg gives a picture, mp3 gives audio,
        // anything else gives video.
        const char* type = extension == "jpg" ? "picture" : extension == "mp3" ? "audio" : "video";
        // pugixml writes the attribute name and value, escaping quotes, ampersands and angle
        // brackets that pasting the value straight into the string would leave raw.
        pugi::xml_document value;
        pugi::xml_node parameter = value.append_child("parameter");
        parameter.append_attribute("name") = c.key;
        parameter.append_attribute("value") = c.value;
        std::ostringstream written;
        // format_raw with no declaration gives a bare parameter element that can be spliced into
        // the item.
        value.save(written, "", pugi::format_raw | pugi::format_no_declaration);
        // Titles are numbered by position in cases, so "Case i" below finds cases[i]; the third
        // case kept is "Case 2".
        items += "<item title=\"Case " + std::to_string(cases.size()) + "\" type=\"" + type +
                 "\"><parameter name=\"extension\" value=\"" + extension + "\"/>" + written.str() +
                 "</item>";
        cases.push_back(&c);
    }
    const std::string xml =
        work.Write("cases.xml", "<config><pfile>" + items + "</pfile></config>");
    // Writes pfile.cf into the folder with the folder's own CLI, so the conversions below read
    // this catalogue and not the shipped one.
    const CliRun encoded =
        RunCli({"catalogue", "encode", xml, folder.Path() + "/config/pfile.cf"}, "", cli);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const danger::Case& c = *cases[i];
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string output = work.File("out" + std::to_string(i) + "." + c.extension);
        const CliRun run =
            RunCli({"convert", "-p", "Case " + std::to_string(i), source, output}, "", cli);
        // Both verdicts run the same conversion; only the expected exit status, the message and
        // whether an output file exists differ.
        if (c.verdict == danger::Verdict::Converts) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(std::filesystem::exists(output));
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(run.err.find("cannot be run"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}
