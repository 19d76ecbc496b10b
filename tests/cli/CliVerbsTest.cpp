/*
 * Runs the built morvane-cli as a separate program for each verb (profiles, probe, command,
 * convert, catalogue) and compares its standard output, standard error and exit status with what
 * the library it wraps gives directly: the profile catalogue, MediaProbe and the engine's
 * command-line builder. The fixture makes small clips and loads the shipped catalogue once for the
 * whole suite into static members. Tests reach these through Clip and s_catalogue, and
 * ExpectedTail recomputes the engine's line for a request. Usage and input mistakes are held to
 * exit status 2 with nothing on standard output and a message under the "morvane-cli: error: "
 * prefix.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "engine/EncoderCommand.h"
#include "engine/LevelCap.h"
#include "engine/RunPreparation.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CEncodeProxy.h"
#include "profiles/ProfileCatalogue.h"
#include "support/Fixtures.h"
#include "support/HostileMedia.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// These must be exact catalogue titles: they are passed to the program and also looked up in
// s_catalogue to build expectations.
const std::string kVideoProfile = "MP4 H.264/AAC - 720p (1280x720)";
const std::string kAudioProfile = "MP3 - 192 kbit/s";

// Splits a printed line back into words by CCommandLineUtil's rules, so a quoted path with spaces
// or quotes comes back as one element.
std::vector<std::string> Split(const std::string& commandLine) {
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(commandLine, arguments);
    return arguments;
}

// The build's program folder: its catalogue, and tiny clips made once for the whole suite.
class CliVerbsTest : public testing::Test {
protected:
    // Runs once before the suite. It makes both.mp4 (picture and sound, 160x120), video.mp4
    // (picture only) and audio.wav (sound only) by changing one ClipSpec in turn.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        // Canonical, so the paths built here match the absolute paths the program prints even when
        // the temporary folder lies behind a symbolic link.
        s_root = fs::canonical(s_dir->Path()).string();
        fixtures::ClipSpec clip;
        clip.width = 160;
        clip.height = 120;
        ASSERT_TRUE(fixtures::MakeClip(Clip("both.mp4"), clip));
        clip.audio = false;
        ASSERT_TRUE(fixtures::MakeClip(Clip("video.mp4"), clip));
        clip.audio = true;
        clip.video = false;
        ASSERT_TRUE(fixtures::MakeClip(Clip("audio.wav"), clip));
        s_catalogue = std::make_unique<ProfileCatalogue>();
        // The same catalogue file the program reads from its own folder, so titles and parameters
        // agree.
        ASSERT_EQ(s_catalogue->Load(fixtures::BinDir() + "/config/pfile.cf"),
                  ProfileCatalogue::LoadResult::Ok);
    }
    // The catalogue is dropped before the folder that holds the clips.
    static void TearDownTestSuite() {
        s_catalogue.reset();
        s_dir.reset();
    }
    static std::string Clip(const std::string& name) { return s_root + "/" + name; }

    // The command line the engine builds for these facts, from the first option on (the
    // encoder's own path differs between this test program and the command line's folder).
    static std::string ExpectedTail(const std::string& source, std::string& output,
                                    const std::string& title) {
        // The output is in-out: it goes in as the requested name and comes back as the name the
        // engine chooses, for comparison with the printed line's last word.
        MediaInfo info;
        EXPECT_EQ(MediaProbe::Probe(source, info), 0);
        ProfileParameters parameters;
        s_catalogue->FillParameters(title, parameters);
        // Mirrors the program's default rule, under which a taken name gets the catalogue's
        // postfix (taken.mp4 becomes taken_converted.mp4 in the output-rule cases).
        parameters.renameIfExists = 1;
        parameters.renamePostfix = s_catalogue->GetRenamePostfix();
        // The run's own steps: the free name first, then the line.
        output = RunPreparation::ChooseOutputPath(output, parameters);
        // LevelCap adjusts the parameters from the source's facts, and it must run before
        // BuildCommandLine for the line to match the program's.
        LevelCap::Apply(info, parameters);
        const std::string line = EncoderCommand::BuildCommandLine(info, output, parameters);
        // Everything from " -i " on, which drops the encoder path at the front.
        return line.substr(line.find(" -i "));
    }

    // Shared by every test of the suite, created in SetUpTestSuite and released in
    // TearDownTestSuite.
    static std::unique_ptr<TempDir> s_dir;
    static std::string s_root;
    static std::unique_ptr<ProfileCatalogue> s_catalogue;
};

std::unique_ptr<TempDir> CliVerbsTest::s_dir;
std::string CliVerbsTest::s_root;
std::unique_ptr<ProfileCatalogue> CliVerbsTest::s_catalogue;

}  // namespace

// Plain, JSON and long listings must agree with the catalogue entry for entry and in the same
// order.
TEST_F(CliVerbsTest, ProfilesAsTitlesLongOrJson) {
    const CliRun run = RunCli({"profiles"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> titles;
    s_catalogue->GetTitles(titles);
    ASSERT_FALSE(titles.empty());
    // The plain listing is one title per line, in the catalogue's order.
    EXPECT_EQ(Lines(run.out), titles);

    const CliRun json = RunCli({"profiles", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list.size(), titles.size());
    const CliRun longList = RunCli({"profiles", "--long"});
    ASSERT_EQ(longList.status, 0) << longList.err;
    // Index i of the JSON array and the i-th title are the same profile, so the order is checked
    // along with the fields.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const ProfileItem* item = s_catalogue->FindItem(titles[i]);
        const std::string extension = s_catalogue->GetItemParameter(titles[i], "extension");
        EXPECT_EQ(list[i]["title"], titles[i]);
        EXPECT_EQ(list[i]["id"], item->name);
        EXPECT_EQ(list[i]["type"], item->typeName);
        EXPECT_EQ(list[i]["extension"], extension);
        EXPECT_EQ(list[i]["description"], item->description);
        EXPECT_FALSE(item->description.empty()) << titles[i];
        // A long entry is the title, then an indented line "id NAME, TYPE, .EXT", then the
        // indented description.
        const std::string entry = titles[i] + "\n    id " + item->name + ", " + item->typeName +
                                  ", ." + extension + "\n    " + item->description + "\n";
        EXPECT_NE(longList.out.find(entry), std::string::npos) << entry;
    }
}

TEST_F(CliVerbsTest, ProbePrintsTheFactsAsJson) {
    const struct {
        std::string clip;
        size_t videoStreams;
        size_t audioStreams;
        std::string container;
        std::string audioCodec;
    } cases[] = {{"both.mp4", 1, 1, "mov,mp4,m4a,3gp,3g2,mj2", "aac"},
                 {"audio.wav", 0, 1, "wav", "pcm_s16le"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const CliRun run = RunCli({"probe", Clip(c.clip)});
        ASSERT_EQ(run.status, 0) << run.err;
        MediaInfo info;
        ASSERT_EQ(MediaProbe::Probe(Clip(c.clip), info), 0);
        const nlohmann::json json = nlohmann::json::parse(run.out);
        EXPECT_EQ(json["path"], Clip(c.clip));
        // The file size is compared with MediaInfo's value as it stands, under the key
        // file_size_kib.
        EXPECT_EQ(json["file_size_kib"], info.GetFileSize());
        // To the millisecond, with no binary tail in the text.
        EXPECT_DOUBLE_EQ(json["duration"].get<double>(),
                         std::round(info.GetDuration() * 1000) / 1000);
        EXPECT_EQ(json["container"], c.container);
        EXPECT_FALSE(json["container_name"].get<std::string>().empty());
        EXPECT_EQ(json["bit_rate"], info.GetBitRate());
        EXPECT_EQ(json["width"], info.GetWidth());
        EXPECT_EQ(json["height"], info.GetHeight());
        EXPECT_EQ(json["sample_aspect"],
                  nlohmann::json({info.GetPixelAspectNum(), info.GetPixelAspectDen()}));
        // Array lengths are asserted first so that the indexing below stays in range; the WAV case
        // has no video streams, so the loop is skipped for it.
        ASSERT_EQ(json["video_streams"].size(), c.videoStreams);
        ASSERT_EQ(json["audio_streams"].size(), c.audioStreams);
        for (const auto& [number, stream] : info.GetVideoStreams()) {
            const nlohmann::json& v = json["video_streams"][number];
            EXPECT_EQ(v["number"], number);
            EXPECT_EQ(v["decoder"], true);
            EXPECT_EQ(v["bit_rate"], static_cast<long long>(stream.bitRate));
            // The fixture clips are made at 25 frames a second, so the rate prints as the fraction
            // [25, 1].
            EXPECT_EQ(v["frame_rate"], nlohmann::json({25, 1}));
            EXPECT_EQ(v["fps"], 25);
            EXPECT_EQ(v["codec"], "h264");
        }
        // Both clips have exactly one audio stream, numbered 0; the expectations hold it to 44100
        // Hz mono.
        const nlohmann::json& a = json["audio_streams"][0];
        EXPECT_EQ(a["number"], 0);
        EXPECT_EQ(a["decoder"], true);
        EXPECT_EQ(a["bit_rate"], static_cast<long long>(info.GetAudioStreams().at(0).bitRate));
        EXPECT_EQ(a["sample_rate"], 44100);
        EXPECT_EQ(a["channels"], 1);
        EXPECT_EQ(a["codec"], c.audioCodec);
        // On the printed text, each number may take at most 12 characters after its key, so "1,"
        // passes while "1.00002267573696," (17 characters) would fail.
        for (const std::string number : {"\"duration\": ", "\"fps\": "}) {
            const std::size_t at = run.out.find(number);
            if (at != std::string::npos) {
                const std::string value = run.out.substr(at, run.out.find('\n', at) - at);
                EXPECT_LE(value.size(), number.size() + 12) << value;
            }
        }
    }
    // A newline at index 1 means the output opens with "{" and a line break, that is, the object
    // is indented rather than printed on one line.
    EXPECT_EQ(RunCli({"probe", Clip("both.mp4")}).out.find('\n'), 1u) << "an indented object";
}

TEST_F(CliVerbsTest, ProbeListsSubtitlesAndLanguages) {
    // One text subtitle from an SRT file and one picture subtitle; only the text track and the
    // audio track get language tags.
    const std::string srt = s_dir->Write("words.srt", "1\n00:00:00,100 --> 00:00:00,500\nHi\n");
    const std::string sup = s_dir->Write("pictures.sup", fixtures::PictureSubtitle());
    ASSERT_TRUE(
        fixtures::RunFfmpeg("-f lavfi -i sine=duration=1 -i '" + srt + "' -i '" + sup +
                            "' -map 0 -map 1 -map 2 -c:a mp2 -c:s copy -metadata:s:a:0 language=fra"
                            " -metadata:s:s:0 language=eng '" +
                            Clip("subtitled.mkv") + "'"));
    const CliRun run = RunCli({"probe", Clip("subtitled.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["audio_streams"][0]["language"], "fra");
    // Subtitles are numbered in their own order, their kind follows from the codec, and an
    // untagged stream prints an empty language.
    EXPECT_EQ(json["subtitle_streams"], nlohmann::json::parse(R"([
        {"number": 0, "codec": "subrip", "language": "eng", "kind": "text"},
        {"number": 1, "codec": "hdmv_pgs_subtitle", "language": "", "kind": "picture"}])"));
    // A file with no subtitles gives an empty array rather than a missing key, which would read as
    // null.
    EXPECT_EQ(nlohmann::json::parse(RunCli({"probe", Clip("both.mp4")}).out)["subtitle_streams"],
              nlohmann::json::array());
}

TEST_F(CliVerbsTest, ProbeFailuresAreSaidInWords) {
    TempDir work;
    const std::string text = work.Write("notes.mp4", "not a media file");
    // Written empty, replaced by a real clip, then stripped of every permission, so only the read
    // permission stops the probe.
    const std::string locked = work.Write("locked.mp4", "");
    fs::copy_file(Clip("both.mp4"), locked, fs::copy_options::overwrite_existing);
    fs::permissions(locked, fs::perms::none);
    const std::string pipe = work.File("pipe.mp4");
    // Runs mkfifo through the same runner, with the pipe's path as its only argument, to make a
    // named pipe.
    ASSERT_EQ(RunCli({pipe}, "", "mkfifo").status, 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {text, text + ": not a media file"},
        {work.Str(), work.Str() + " is a folder; give one media file"},
        {pipe, pipe + " is a pipe, not a media file"},
        {Clip("missing.mp4"), "no such file: " + Clip("missing.mp4")},
        {locked, locked + " cannot be read: permission denied"},
    };
    for (const auto& c : cases) {
        // The superuser ignores the permission bits, so the unreadable case cannot happen for it.
        if (c.path == locked && ::geteuid() == 0) {
            continue;  // the superuser reads every file
        }
        const CliRun run = RunCli({"probe", c.path});
        EXPECT_EQ(run.status, 2) << c.path;
        EXPECT_EQ(run.out, "");
        // rfind at position 0 returning 0 means standard error begins with the prefix and message.
        EXPECT_EQ(run.err.rfind("morvane-cli: error: " + c.message, 0), 0u) << run.err;
    }
}

// Each source is a copy of the clip under a hostile name; the line must give every path back
// as one argument, and match the engine's own line for the same request.
TEST_F(CliVerbsTest, CommandIsTheEnginesLineForHostilePaths) {
    // The names carry quotes, backslashes, a trailing backslash, non-ASCII text, a leading "-i",
    // shell syntax and a tab.
    const std::string names[] = {
        "with space.mp4",       "double\"quote.mp4", "single'quote.mp4", "back\\slash\\\".mp4",
        "trailing backslash\\", "vidéo ça 映像.mp4", "-i.mp4",           "$(echo no) `x` *.mp4",
        "tab\there.mp4",
    };
    // Quotes in the folder name make the directory part need quoting too.
    fs::create_directories(s_dir->Path() / "hostile dir \"x\"");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string source = s_root + "/hostile dir \"x\"/" + name;
        fs::copy_file(Clip("both.mp4"), source, fs::copy_options::overwrite_existing);
        const CliRun run = RunCli({"command", "--profile", kVideoProfile, source});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.out.back(), '\n');
        const std::string line = run.out.substr(0, run.out.size() - 1);
        // Exactly one line, so no name broke it in two.
        EXPECT_EQ(line.find('\n'), std::string::npos);

        // The source's name with its last extension replaced by .mp4; a name without a dot keeps
        // all of it, as "trailing backslash\" becomes "trailing backslash\.mp4".
        std::string expectedOutput =
            s_root + "/hostile dir \"x\"/" +
            name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.')) +
            ".mp4";
        const std::vector<std::string> arguments = Split(line);
        ASSERT_GE(arguments.size(), 4u);
        EXPECT_EQ(arguments[0], fixtures::BinDir() + "/convert");
        EXPECT_EQ(arguments[1], "-i");
        // The source comes back as one argument right after -i, even the name that begins with
        // "-i".
        EXPECT_EQ(arguments[2], source);
        // The source takes the plain name when the extensions agree; the free name follows.
        std::string output = expectedOutput;
        // Comparing the tails checks every option and the chosen output, while ExpectedTail also
        // writes the free name into output.
        EXPECT_EQ(line.substr(line.find(" -i ")), ExpectedTail(source, output, kVideoProfile));
        EXPECT_EQ(arguments.back(), output);
        // command only prints the line, so the output file must not appear.
        EXPECT_FALSE(fs::exists(output)) << "nothing is run";
    }
}

// The printed ffmpeg command reads back through a shell as ffmpeg's words for the engine's
// source and output (the encoder's tests hold it to the translation word for word), and pasted
// into a shell it converts the file.
TEST_F(CliVerbsTest, CommandFfmpegIsTheEncodersTranslationForTheShell) {
    TempDir work;
    const std::string root = fs::canonical(work.Path()).string();
    // Shell syntax, quotes, a glob, separators, a backslash and non-ASCII text in the names test
    // the quoting of the printed line.
    const std::string names[] = {"plain.wav", "with space 'and' \"quotes\".wav",
                                 "$(touch pwned) `x` *;&|.wav", "back\\slash vidéo.wav"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string source = root + "/" + name;
        fs::copy_file(Clip("audio.wav"), source);
        const std::string output = root + "/" + name + ".mp3";
        // The engine must accept the request before its ffmpeg translation is checked.
        const CliRun engine = RunCli({"command", "-p", kAudioProfile, source, output});
        ASSERT_EQ(engine.status, 0) << engine.err;
        const CliRun run = RunCli({"command", "--ffmpeg", "-p", kAudioProfile, source, output});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;

        // What the shell makes of the line: each word ended by a NUL.
        const CliRun shell = RunCli({"-c", "printf '%s\\0' " + run.out}, "", "/bin/sh");
        ASSERT_EQ(shell.status, 0) << shell.err;
        std::vector<std::string> parsed;
        // Cuts the output at each NUL; printf ends every word with one, so the loop stops exactly
        // at the end of the output.
        for (std::size_t at = 0; at < shell.out.size();) {
            const std::size_t end = shell.out.find('\0', at);
            parsed.push_back(shell.out.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_GE(parsed.size(), 4u) << run.out;
        EXPECT_EQ(parsed.front(), CChildProcess::FindProgram("ffmpeg"));
        // Paths reach ffmpeg with its file: protocol prefix, and the source must appear as one
        // word.
        EXPECT_NE(std::find(parsed.begin(), parsed.end(), "file:" + source), parsed.end());
        EXPECT_EQ(parsed.back(), "file:" + output);

        // Running the printed line itself, in the temporary folder, must produce a probeable
        // output.
        const CliRun pasted = RunCli({"-c", run.out}, root, "/bin/sh");
        ASSERT_EQ(pasted.status, 0) << pasted.err;
        MediaInfo info;
        EXPECT_EQ(MediaProbe::Probe(output, info), 0);
        // The command substitution in the third name would have created "pwned" there if the shell
        // had executed it.
        EXPECT_FALSE(fs::exists(root + "/pwned"));
    }
}

// The printed command is the one a conversion runs: for a source with two sound tracks and
// subtitles, the pasted line and the conversion itself write the same streams.
TEST_F(CliVerbsTest, PastedFfmpegCommandWritesTheStreamsOfTheConversion) {
    const std::string srt = s_dir->Write("lines.srt", "1\n00:00:00,100 --> 00:00:00,500\nHi\n");
    const std::string source = Clip("two-tracks.mkv");
    // A one-second test picture, two sine tones tagged fra and deu, and an SRT subtitle tagged
    // eng.
    ASSERT_TRUE(fixtures::RunFfmpeg(
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=duration=1 "
        "-f lavfi -i sine=frequency=880:duration=1 -i '" +
        srt +
        "' -map 0 -map 1 -map 2 -map 3 -c:v libx264 -preset ultrafast -c:a aac -c:s srt "
        "-metadata:s:a:0 language=fra -metadata:s:a:1 language=deu "
        "-metadata:s:s:0 language=eng '" +
        source + "'"));
    TempDir work;
    const std::string root = fs::canonical(work.Path()).string();
    const std::string profile = "MKV H.264/AAC - Same size as source";
    const std::string pastedOutput = root + "/pasted.mkv";
    const CliRun printed = RunCli({"command", "--ffmpeg", "-p", profile, source, pastedOutput});
    ASSERT_EQ(printed.status, 0) << printed.err;
    // The printed line carries no -progress option.
    EXPECT_EQ(printed.out.find("-progress"), std::string::npos) << printed.out;
    const CliRun pasted = RunCli({"-c", printed.out}, root, "/bin/sh");
    ASSERT_EQ(pasted.status, 0) << pasted.err;
    const std::string convertedOutput = root + "/converted.mkv";
    // The same request converted by the program, for comparison with the pasted run.
    const CliRun converted = RunCli({"convert", "-p", profile, source, convertedOutput});
    ASSERT_EQ(converted.status, 0) << converted.err;

    const std::string entries = "stream=index,codec_type,codec_name:stream_tags=language";
    const auto streams = fixtures::Ffprobe(pastedOutput, entries);
    // Equal maps mean the same streams in the same order, with the same types, codecs and
    // languages.
    EXPECT_EQ(streams, fixtures::Ffprobe(convertedOutput, entries));
    EXPECT_EQ(streams.at("streams.stream.1.tags.language"), "fra");
    EXPECT_EQ(streams.at("streams.stream.2.tags.language"), "deu");
    EXPECT_EQ(streams.at("streams.stream.3.codec_type"), "subtitle");
}

TEST_F(CliVerbsTest, CommandOutputDefaultsFollowTheWindow) {
    TempDir work;
    const std::string root = fs::canonical(work.Path()).string();
    fs::create_directories(work.Path() / "out");
    // An .avi source, so the proposed .mp4 name differs from the source's own.
    fs::copy_file(Clip("both.mp4"), work.Path() / "clip.avi");
    work.Write("out/taken.mp4", "x");
    // out/clip.mp4 is taken, so a proposal inside "out" needs the postfix, while root/clip.mp4
    // beside the source is free.
    work.Write("out/clip.mp4", "x");
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        // No output: the proposal beside the source.
        {{"clip.avi"}, root + "/clip.mp4"},
        // A relative output is taken from the working folder; a taken name gets the postfix.
        {{"clip.avi", "out/taken.mp4"}, root + "/out/taken_converted.mp4"},
        {{"clip.avi", "out/new.mkv"}, root + "/out/new.mkv"},
        // A folder: the proposal inside it.
        {{"clip.avi", "out"}, root + "/out/clip_converted.mp4"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"command", "-p", kVideoProfile};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The work folder is the working directory, so the relative outputs resolve against it.
        const CliRun run = RunCli(arguments, work.Str());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> pieces = Split(run.out);
        // The relative source comes back as an absolute path under the canonical root.
        EXPECT_EQ(pieces[2], root + "/clip.avi");
        EXPECT_EQ(pieces.back(), c.output) << c.arguments.back();
    }
}

// Whatever names the profile, the line is the one for the catalogue's title.
TEST_F(CliVerbsTest, ProfilesAreNamedByTitleIdOrBeginningInAnyCase) {
    const std::string source = Clip("audio.wav");
    const std::string output = s_root + "/named.mp3";
    const CliRun exact = RunCli({"command", "-p", kAudioProfile, source, output});
    ASSERT_EQ(exact.status, 0) << exact.err;
    // Case-insensitive titles, dash-joined forms and a bare beginning must all pick the same
    // profile.
    for (const std::string name : {"mp3 - 192 KBIT/S", "mp3-192", "MP3-192", "Mp3 - 19"}) {
        // With -v the program names on standard error the title it chose.
        const CliRun run = RunCli({"command", "-v", "-p", name, source, output});
        EXPECT_EQ(run.status, 0) << name << run.err;
        EXPECT_EQ(run.out, exact.out) << name;
        EXPECT_NE(run.err.find("profile \"" + kAudioProfile + "\""), std::string::npos) << run.err;
    }
}

// The output rules, seen in the line `command` prints: nothing runs.
TEST_F(CliVerbsTest, OutputRulesAndForeignExtensions) {
    TempDir work;
    const std::string root = fs::canonical(work.Path()).string();
    work.Write("taken.mp4", "x");
    fs::create_directories(work.Path() / "folder");
    work.Write("folder/both.mp4", "x");
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        std::string warning;
    } cases[] = {
        {{"taken.mp4"}, root + "/taken_converted.mp4", ""},
        {{"--overwrite", "taken.mp4"}, root + "/taken.mp4", ""},
        {{"--no-clobber", "new.mp4"}, root + "/new.mp4", ""},
        // A folder: the proposal inside it, or with a rule its plain name, taken or not.
        {{"folder"}, root + "/folder/both_converted.mp4", ""},
        {{"folder/"}, root + "/folder/both_converted.mp4", ""},
        {{"--overwrite", "folder"}, root + "/folder/both.mp4", ""},
        {{"clip.MP4"}, root + "/clip.MP4", ""},
        {{"clip.mkv"},
         root + "/clip.mkv",
         "morvane-cli: warning: the output " + root + "/clip.mkv does not end in .mp4"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"command", "-p", kVideoProfile, Clip("both.mp4")};
        // Options go right after the verb and the output goes last: command, options, -p, profile,
        // source, output.
        arguments.insert(arguments.begin() + 1, c.arguments.begin(), c.arguments.end() - 1);
        arguments.push_back(c.arguments.back());
        const CliRun run = RunCli(arguments, work.Str());
        SCOPED_TRACE(c.arguments.back());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Split(run.out).back(), c.output);
        if (c.warning.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err.rfind(c.warning, 0), 0u) << run.err;
        }
    }
    // The file a case would overwrite still holds "x", because command runs nothing.
    EXPECT_EQ(ReadFile(work.File("taken.mp4")), "x") << "nothing is run";
    // With --no-clobber a folder's proposal is its plain name, both.mp4, which is taken, so the
    // request is refused.
    const CliRun refused = RunCli(
        {"command", "--no-clobber", "-p", kVideoProfile, Clip("both.mp4"), "folder"}, work.Str());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(root + "/folder/both.mp4 exists already"), std::string::npos)
        << refused.err;
}

TEST_F(CliVerbsTest, ConversionVerbsRefuseBadInput) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"-p", kVideoProfile, Clip("missing.mp4")}, "no such file"},
        {{"-p", kVideoProfile, s_root}, s_root + " is a folder; give one media file"},
        {{"-p", "mp3", Clip("both.mp4")}, "could be any of these profiles:\n  MP3 - 128 kbit/s\n"},
        {{"--no-clobber", "-p", kVideoProfile, Clip("both.mp4"), Clip("video.mp4")},
         Clip("video.mp4") + " exists already (--no-clobber)"},
        {{"--overwrite", "-p", kVideoProfile, Clip("both.mp4"), Clip("both.mp4")},
         "is the source itself"},
        {{"-p", kVideoProfile, Clip("both.mp4"), s_root + "/no-such-folder/"},
         "no such folder: " + s_root + "/no-such-folder/"},
        {{"-p", "mp4 720", Clip("both.mp4")}, "  " + kVideoProfile + "\n"},
        {{"-p", kAudioProfile, Clip("video.mp4")}, "sound"},
        {{"-p", kVideoProfile, Clip("audio.wav")}, "picture"},
        {{Clip("both.mp4")}, "--profile"},
    };
    // Both verbs must refuse every case in the same way before anything runs.
    for (const char* verb : {"command", "convert"}) {
        for (const auto& c : cases) {
            std::vector<std::string> arguments = {verb};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            const CliRun run = RunCli(arguments);
            SCOPED_TRACE(std::string(verb) + " " + c.arguments.back());
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(run.err.rfind("morvane-cli: error: ", 0), 0u) << run.err;
        }
    }
    // The nearest title comes first.
    const CliRun typo = RunCli({"command", "-p", "mp4 h264 720", Clip("both.mp4")});
    EXPECT_NE(typo.err.find(":\n  " + kVideoProfile + "\n"), std::string::npos) << typo.err;
}

TEST_F(CliVerbsTest, HelpOnEveryVerbWithExamplesAndExitStatuses) {
    for (const std::string verb : {"", "profiles", "probe", "command", "convert", "catalogue",
                                   "catalogue decode", "catalogue encode"}) {
        // Split of the empty verb gives no words, so the first run is the bare "--help";
        // "catalogue decode" becomes two words.
        std::vector<std::string> arguments = Split(verb);
        arguments.push_back("--help");
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 0) << verb;
        const std::string usage = "Usage: morvane-cli " + (verb.empty() ? "" : verb + " ");
        EXPECT_NE(run.out.find(usage), std::string::npos) << verb << "\n" << run.out;
        EXPECT_NE(run.out.find("Examples:\n  morvane-cli "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Exit status:\n  0 "), std::string::npos) << run.out;
    }
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("morvane-cli ", 0), 0u) << version.out;
    // Without arguments: the help, as a usage error.
    const CliRun bare = RunCli({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_NE(bare.err.find("Usage: morvane-cli"), std::string::npos) << bare.err;
    EXPECT_NE(bare.err.find("Examples:"), std::string::npos) << bare.err;
}

// Every usage mistake: exit status 2, nothing on standard output, one line under the program's
// prefix that names the mistake, and the way to the verb's help.
TEST_F(CliVerbsTest, UsageMistakesAreNamed) {
    TempDir work;
    const std::string clip = Clip("both.mp4");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"transcode"}, "unknown verb \"transcode\""},
        {{"convrt", "-p", "x", clip}, "unknown verb \"convrt\"; did you mean convert?"},
        {{"catalogue", "decdoe"}, "unknown verb \"decdoe\" for catalogue; did you mean decode?"},
        {{"convert", "--profle", kVideoProfile, clip},
         "unknown option --profle for convert; did you mean --profile?"},
        {{"convert", "-p", kVideoProfile, "--overwirte", clip},
         "unknown option --overwirte for convert; did you mean --overwrite?"},
        {{"probe", "-x", clip}, "unknown option -x for probe"},
        {{"convert", "-qz", "-p", kVideoProfile, clip}, "unknown option -z"},
        {{"--vrebose", "profiles"}, "unknown option --vrebose; did you mean --verbose?"},
        {{"profiles", "extra"}, "profiles: "},
        {{"convert", clip}, "convert: --profile is required"},
        {{"catalogue"}, "catalogue: "},
        {{"catalogue", "encode", clip}, "FILE is required"},
        {{"convert", "-j", "0", "-p", kAudioProfile, clip}, "--jobs"},
        {{"convert", "--overwrite", "--no-clobber", "-p", kAudioProfile, clip}, "excludes"},
        {{"-q", "-v", "profiles"}, "excludes"},
        {{"profiles", "--json", "--long"}, "excludes"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("morvane-cli: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Every message points to the verb's --help.
        EXPECT_NE(run.err.find(" --help\" shows how"), std::string::npos) << run.err;
        // The runner gives the program no terminal, so no escape byte may appear.
        EXPECT_EQ(run.err.find('\033'), std::string::npos) << "no colour without a terminal";
    }
}

// Colour marks the prefix of errors on a terminal only, and never under NO_COLOR.
TEST_F(CliVerbsTest, ColourOnlyOnATerminalWithoutNoColor) {
    // script(1) runs the program on a pseudo-terminal, so its output counts as a terminal.
    if (CChildProcess::FindProgram("script").empty()) {
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    }
    for (const std::string noColor : {"", "1"}) {
        // NO_COLOR set but empty must still allow colour; a non-empty value turns it off.
        const std::string inner = "NO_COLOR=" + noColor + " " + ShellQuote(BuiltCli()) + " probe " +
                                  ShellQuote(Clip("missing.mp4"));
        // -q silences script's own messages, -e passes the child's exit status on, and /dev/null
        // discards the typescript.
        const CliRun run = RunCli({"-qec", inner, "/dev/null"}, "", "script");
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find("no such file"), std::string::npos) << run.out;
        // The colour sequence appears exactly when NO_COLOR is empty.
        EXPECT_EQ(run.out.find("\033[1;31m") != std::string::npos, noColor.empty()) << run.out;
    }
}

TEST(CliCatalogueTest, DecodeDefaultsToTheProgramFolderAndEncodeNeedsADestination) {
    const CliRun shipped = RunCli({"catalogue", "decode"});
    ASSERT_EQ(shipped.status, 0) << shipped.err;
    // Without a file, decode prints the shipped catalogue, which must equal its XML source.
    EXPECT_EQ(shipped.out, ReadFile(PFILE_XML_PATH));

    // A program folder holding only the copied program and an empty config folder, so no catalogue
    // is there.
    ProgramFolder folder;
    folder.AddFromBuild("morvane-cli");
    fs::create_directories(folder.Path() + "/config");
    const std::string cli = folder.Path() + "/morvane-cli";
    TempDir work;
    const std::string xml =
        work.Write("mine.xml", R"(<config><pfile><item title="Only mine" type="audio">
        <parameter name="extension" value="mp3"/></item><item title="Bare"/></pfile></config>)");

    // A missing catalogue is exit status 1, and the message names the file the program expected.
    const CliRun empty = RunCli({"profiles"}, "", cli);
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("config/pfile.cf"), std::string::npos) << empty.err;
    // No profiles are listed, so the request is refused with status 2.
    const CliRun none = RunCli({"command", "-p", "Only mine", xml}, "", cli);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("holds none"), std::string::npos) << none.err;

    // The program's own catalogue is written only when it is named.
    const CliRun unnamed = RunCli({"catalogue", "encode", xml}, "", cli);
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_NE(unnamed.err.find("FILE is required"), std::string::npos) << unnamed.err;
    EXPECT_FALSE(fs::exists(folder.Path() + "/config/pfile.cf"));
    const std::string own = folder.Path() + "/config/pfile.cf";
    const CliRun encoded = RunCli({"catalogue", "encode", xml, own}, "", cli);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(encoded.out, "");
    // An item without an extension is only warned about; the catalogue is still written.
    EXPECT_NE(encoded.err.find("\"Bare\" has no extension"), std::string::npos) << encoded.err;
    // Bare is listed before Only mine, though the XML gives them the other way round.
    EXPECT_EQ(RunCli({"profiles"}, "", cli).out, "Bare\nOnly mine\n");
    // Decoding returns the XML byte for byte.
    EXPECT_EQ(RunCli({"catalogue", "decode"}, "", cli).out, ReadFile(xml));

    // The scrambled file never replaces its own source, under any spelling of the name.
    for (const std::string& same : {xml, work.Str() + "/./" + fs::path(xml).filename().string()}) {
        const CliRun itself = RunCli({"catalogue", "encode", xml, same}, "", cli);
        EXPECT_EQ(itself.status, 2);
        EXPECT_NE(itself.err.find("would replace its source"), std::string::npos) << itself.err;
        // The source still begins with "<", so it was not replaced by its scrambled form.
        EXPECT_EQ(ReadFile(xml).rfind("<", 0), 0u) << "the plain catalogue is kept";
    }

    // A broken catalogue is refused and the written one stays.
    const std::string broken = work.Write("broken.xml", "<config><pfile>");
    // An unclosed catalogue is refused with status 1, and the catalogue written before stays in
    // place.
    const CliRun refused = RunCli({"catalogue", "encode", broken, own}, "", cli);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(RunCli({"catalogue", "decode"}, "", cli).out, ReadFile(xml));
    // Explicit files, and a file that is not scrambled.
    const std::string other = work.File("other.cf");
    ASSERT_EQ(RunCli({"catalogue", "encode", xml, other}, "", cli).status, 0);
    // A scrambled file named explicitly can be decoded by the build's program as well.
    EXPECT_EQ(RunCli({"catalogue", "decode", other}).out, ReadFile(xml));
    const CliRun plain = RunCli({"catalogue", "decode", xml});
    // Plain XML is not a scrambled catalogue, so decoding it fails with status 1 and prints
    // nothing.
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "");
    // Reading a device or a FIFO neither runs on nor waits.
    for (const std::string& unreadable : {std::string("/dev/zero"), work.Fifo("pipe.cf")}) {
        const CliRun device = RunCli({"catalogue", "decode", unreadable});
        EXPECT_EQ(device.status, 1);
        EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;
    }

    // A value that would add words to the encoder's command line is refused, by name.
    const std::string attack = work.Write("attack.xml", R"(<config><pfile><item title="Attack">
        <parameter name="extension" value="mp4"/>
        <parameter name="videocompression" value="libx264 extra.mp4"/></item></pfile></config>)");
    const CliRun bad = RunCli({"catalogue", "encode", attack, work.File("attack.cf")}, "", cli);
    EXPECT_NE(bad.status, 0);
    // Nothing is written for the refused catalogue, and the one in the program folder is
    // unchanged.
    EXPECT_FALSE(fs::exists(work.File("attack.cf")));
    EXPECT_NE(bad.err.find("profile \"Attack\": key \"videocompression\" has the refused value "
                           "\"libx264 extra.mp4\""),
              std::string::npos)
        << bad.err;
    EXPECT_EQ(RunCli({"catalogue", "decode"}, "", cli).out, ReadFile(xml));
    // A title with a line break or a terminal's escape prints as one line, escaped.
    const std::string controls = work.Write("controls.xml", R"(<config><pfile>
        <item title="Two&#10;lines&#27;[31m" name="two" type="audio">
        <parameter name="extension" value="mp3"/></item></pfile></config>)");
    ASSERT_EQ(RunCli({"catalogue", "encode", controls, own}, "", cli).status, 0);
    // Control characters print as \x escapes, so each title stays on one line.
    EXPECT_EQ(RunCli({"profiles"}, "", cli).out, "Two\\x0Alines\\x1B[31m\n");
    EXPECT_EQ(RunCli({"profiles", "--long"}, "", cli).out,
              "Two\\x0Alines\\x1B[31m\n    id two, audio, .mp3\n");
    // Scrambled without the check, it is still refused before anything starts.
    ASSERT_EQ(CEncodeProxy().Encode(attack, folder.Path() + "/config/pfile.cf"),
              CEncodeProxy::Result::Ok);
    for (const char* verb : {"command", "convert"}) {
        const CliRun refused = RunCli({verb, "-p", "Attack", xml}, "", cli);
        EXPECT_EQ(refused.status, 2) << verb;
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("\"libx264 extra.mp4\""), std::string::npos) << refused.err;
    }
}

// Lists disguised as videos, through every verb that reads a source: each ends at once with a
// sentence, and nothing under the private folder they name is opened by morvane-cli, convert
// or ffmpeg.
TEST_F(CliVerbsTest, HostileSourcesAreRefusedAndNothingElseIsOpened) {
    TempDir work;
    hostile::Sources sources;
    ASSERT_TRUE(hostile::Make(work, sources));
    const std::string sentence =
        ": a playlist that names other files; Morvane converts only the file itself";
    for (const auto& [what, path] : hostile::Lists(sources)) {
        // Every verb that reads a source, including convert with the list as a second source and
        // an output folder.
        const std::vector<std::vector<std::string>> verbs = {
            {"probe", path},
            {"command", "-p", kVideoProfile, path},
            {"command", "--ffmpeg", "-p", kVideoProfile, path},
            {"convert", "-p", kVideoProfile, path, work.File("out.mp4")},
            {"convert", "-p", kVideoProfile, Clip("both.mp4"), path, "-o", work.Str()},
        };
        for (const std::vector<std::string>& verb : verbs) {
            SCOPED_TRACE(what + " with " + verb[0] + " " + verb[1]);
            std::string command = ShellQuote(BuiltCli());
            for (const std::string& word : verb) {
                command += " " + ShellQuote(word);
            }
            CliRun run;
            const std::vector<std::string> opened = hostile::OpenedPaths(command, run);
            // An empty list means the trace failed, not that nothing was opened.
            ASSERT_FALSE(opened.empty()) << "strace logged nothing: " << run.err;
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find("morvane-cli: error: " + path + sentence), std::string::npos)
                << run.err;
            for (const std::string& file : opened) {
                // No opened path may lie under the folder that the list names.
                EXPECT_EQ(file.find(sources.privateFolder), std::string::npos) << file;
            }
        }
    }
    EXPECT_FALSE(fs::exists(work.File("out.mp4")));
    // The valid first source was not converted either, so the run stopped before any conversion
    // began.
    EXPECT_FALSE(fs::exists(work.File("both.mp4")));
}
