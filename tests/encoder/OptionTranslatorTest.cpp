/*
 * Tests OptionTranslator::Translate, which turns a builder's old-style ffmpeg word list into the
 * argument vector for today's ffmpeg, plus a separate first-pass command when a second pass is
 * asked for. Words splits a line with CCommandLineUtil::SplitArguments. Translated runs Translate
 * with the fixed pass log, expects kOk and pads the joined result so that substring checks match
 * whole words. Accepted lines are checked against exact or partial expected output. Refused lines
 * must give kBadUsage, a one-line error starting "convert: " and no arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

#include "contract/EncoderWords.h"
#include "encoder/OptionTranslator.h"
#include "mvutil/CCommandLineUtil.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// The pass log path handed to every Translate call; the -passlogfile expectations in EachWordTable
// spell it out literally, so both must change together.
const char* const kPassLog = "/tmp/private/pass";

// Quoted words stay whole, so "\"/in/a b.dat\"" becomes the single word /in/a b.dat that the first
// test expects as file:/in/a b.dat.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    CCommandLineUtil::SplitArguments(line, words);
    return words;
}

// The arguments as one line, with a space on both ends so that fragments match whole words.
std::string Joined(const std::vector<std::string>& arguments) {
    std::string joined = " ";
    for (const std::string& argument : arguments) {
        joined += argument + " ";
    }
    return joined;
}

// ffmpeg's arguments as one line, with a space on both ends so that fragments match whole words.
std::string Translated(const std::string& line) {
    // EXPECT rather than ASSERT lets a refused line still return, as " " when no arguments were
    // made, so the caller's own checks report too; result.error is printed on failure.
    OptionTranslator::Result result;
    EXPECT_EQ(OptionTranslator::Translate(Words(line), kPassLog, result), OptionTranslator::kOk)
        << result.error;
    return Joined(result.arguments);
}

}  // namespace

// The expected line shows the fixed prefix, -y moved before the input, metadata and chapters
// mapped from input 0, -ab and -b renamed to -b:a and -b:v, mp3 to libmp3lame, and -s 640*480
// turned into a scale filter with setsar=1, ahead of the container and output.
TEST(OptionTranslatorTest, BuilderLineBecomesTodaysCommand) {
    EXPECT_EQ(Translated("-i \"/in/a b.dat\" -ab 128000 -ac 2 -ar 44100 -acodec mp3 -b 1000000 "
                         "-vcodec mpeg4 -r 25 -aspect 4:3 -s 640*480 -f avi -y \"/out/a b.avi\""),
              " -hide_banner -nostats -progress pipe:1 -y -i file:/in/a b.dat -map_metadata 0 "
              "-map_chapters 0 -b:a 128000 -ac 2 "
              "-ar 44100 -c:a libmp3lame -b:v 1000000 -c:v mpeg4 -r 25 -aspect 4:3 "
              "-vf scale=640:480,setsar=1 -f avi file:/out/a b.avi ");
}

TEST(OptionTranslatorTest, EveryBuilderWordIsTakenAndTheRemovedOnesNeverReachFfmpeg) {
    // Values for value-taking words whose default "1" would be refused, such as a frame size for
    // -s or a container for -f; every other value-taking word gets "1".
    const std::map<std::string_view, const char*> values = {
        {"-s", "320*240"},  {"-padcolor", "000000"}, {"-aspect", "4:3"}, {"-f", "mp4"},
        {"-acodec", "aac"}, {"-vcodec", "libx264"},  {"-vtag", "avc1"}};
    // Words today's ffmpeg refuses or takes otherwise.
    const std::set<std::string_view> removed = {
        "-ab",        "-acodec",   "-vol",         "-vtag",       "-sameq",
        "-b",         "-vcodec",   "-padtop",      "-padbottom",  "-padleft",
        "-padright",  "-padcolor", "-croptop",     "-cropbottom", "-cropleft",
        "-cropright", "-ilme",     "-deinterlace", "-s"};
    // Sweeps every row of the word table that the builder may emit. Each line names libx264 and
    // out.mp4, so words that reach H.264 only, such as -level and -coder in EachWordTable, are
    // tried where they apply.
    for (const EncoderWords::Word& row : EncoderWords::All()) {
        const std::string_view word = row.word;
        SCOPED_TRACE(word);
        // A second -i would be refused as another input file, so only the one -i at the front is
        // used.
        if ((row.where & EncoderWords::kBuilder) == 0 || word == "-i") {
            continue;  // one input only
        }
        std::string line = "-i in.avi -vcodec libx264 " + std::string(word);
        if (row.takesValue) {
            const auto value = values.find(word);
            // For example -s becomes "-s 320*240" and -pass becomes "-pass 1".
            line += std::string(" ") + (value != values.end() ? value->second : "1");
        }
        // Translated also expects kOk, so every builder word must be accepted. Removed words must
        // then be gone as whole words; -vcodec appears twice in the line and both copies must be
        // renamed.
        const std::string out = Translated(line + " out.mp4");
        if (removed.count(word) != 0) {
            EXPECT_THAT(out, Not(HasSubstr(" " + std::string(word) + " ")));
        }
    }
}

// Each row's words sit between "-i in.avi" and "-y out.avi". An empty expected string matches any
// output, so such rows test only absence.
TEST(OptionTranslatorTest, EachWordTable) {
    struct Row {
        const char* words;  // between "-i in.avi" and "out.avi"
        const char* expected;
        const char* absent;
    };
    // The volume rows show 256 as unity: 512 gives volume=2 and 128 gives 0.5. Copying the audio
    // drops the filter. -ilme merges into existing -flags, so "+aic" becomes "+aic+ilme+ildct".
    const Row rows[] = {
        {"-vol 512", " -af volume=2 ", ""},
        {"-vol 128", " -af volume=0.5 ", ""},
        {"-acodec copy -vol 512", " -c:a copy ", "volume"},
        {"-an -acodec mp3 -ab 64000", " -an ", "-c:a"},
        {"-vn -vcodec mpeg4 -s 320*240", " -vn ", "-c:v"},
        {"-vtag xvid", " -tag:v xvid ", "-vtag"},
        {"-deinterlace -s 320*240", " -vf yadif,scale=320:240,setsar=1 ", "-deinterlace"},
        {"-deinterlace", " -vf yadif ", ""},
        {"-ilme", " -flags +ilme+ildct -top 1 ", "-ilme"},
        {"-ilme -flags +aic", " -flags +aic+ilme+ildct -top 1 ", "-flags +aic "},
        {"-s 320x240", " -vf scale=320:240,setsar=1 ", ""},
        {"-vcodec copy -s 320*240", " -c:v copy ", "-vf"},
        {"-pass 1", " -pass 1 -passlogfile /tmp/private/pass ", ""},
        {"-pass 2 -vcodec h264", " -pass 2 -passlogfile /tmp/private/pass ", ""},
        // Legacy and codec names become the encoders Debian's ffmpeg has.
        {"-acodec vorbis -vcodec theora", " -c:a libvorbis -c:v libtheora ", ""},
        {"-vcodec xvid", " -c:v libxvid ", ""},
        {"-vcodec x264", " -c:v libx264 ", ""},
        {"-vcodec hevc", " -c:v libx265 ", ""},
        // H.264 and HEVC get 4:2:0 unless the extra words choose.
        {"-vcodec h264", " -pix_fmt yuv420p ", ""},
        {"-vcodec libx265", " -pix_fmt yuv420p ", ""},
        {"-vcodec h264 -pix_fmt yuv422p", " -pix_fmt yuv422p ", "yuv420p"},
        {"-vcodec mpeg4", "", "-pix_fmt"},
        // Level and coder reach H.264 only.
        {"-vcodec h264 -level 30 -coder 1", " -coder 1 -level 30 ", ""},
        {"-vcodec mpeg4 -level 30 -coder 1", "", "-level"},
        {"-vcodec mpeg4 -coder 1", "", "-coder"},
        // Extra words pass through, in order, after ours and before the container.
        {"-bf 2 -vcodec mpeg4 -g 250 -f avi", " -c:v mpeg4 -bf 2 -g 250 -f avi file:out.avi ", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const std::string out = Translated(std::string("-i in.avi ") + row.words + " -y out.avi");
        EXPECT_THAT(out, HasSubstr(row.expected));
        // An empty absent string would be a substring of everything, so the negative check is
        // skipped for it.
        if (*row.absent != '\0') {
            EXPECT_THAT(out, Not(HasSubstr(row.absent)));
        }
    }
}

// Pad rows sum the sides: 360 + 60 + 60 = 480 high at offset 0:60, and 540 + 90 + 90 = 720 wide at
// offset 90:0. Crop keeps 854 - 108 - 106 = 640 at x offset 108. A hex colour gains 0x, while a
// name such as black passes unchanged.
TEST(OptionTranslatorTest, FrameFittingChains) {
    struct Row {
        const char* words;
        const char* filters;
    };
    // Without -s the bands become expressions on the input size: 10 + 12 gives ih+22, and 8 + 8
    // gives iw-16.
    const Row rows[] = {
        // Letterbox 1280x720 into 640*480 at 4:3: scaled to 640x360, bands of 60 make 640x480.
        {"-s 640*360 -padtop 60 -padbottom 60 -padleft 0 -padright 0 -padcolor 000000",
         "scale=640:360,pad=640:480:0:60:color=0x000000,setsar=1"},
        // Crop 1280x720 into 640*480: scaled to 854x480, 108 + 106 cut leaves 640x480.
        {"-s 854*480 -croptop 0 -cropbottom 0 -cropleft 108 -cropright 106",
         "scale=854:480,crop=640:480:108:0,setsar=1"},
        // Pillarbox 640x480 into 720*480 at 16:9.
        {"-s 540*480 -padtop 0 -padbottom 0 -padleft 90 -padright 90 -padcolor 000000",
         "scale=540:480,pad=720:480:90:0:color=0x000000,setsar=1"},
        {"-s 320*240", "scale=320:240,setsar=1"},
        {"-s 640*360 -padtop 60 -padbottom 60 -padcolor black",
         "scale=640:360,pad=640:480:0:60:color=black,setsar=1"},
        // Bands without a size apply to the source's own size.
        {"-padtop 10 -padbottom 12", "pad=iw:ih+22:0:10:color=0x000000"},
        {"-cropleft 8 -cropright 8", "crop=iw-16:ih:8:0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        // The spaces on both sides of the filters make the whole -vf value equal the row's chain,
        // not just contain it.
        EXPECT_THAT(Translated(std::string("-i in.avi ") + row.words + " -y out.avi"),
                    HasSubstr(std::string(" -vf ") + row.filters + " "));
    }
}

// -sameq is replaced by a quality setting chosen per encoder: -q:v for mpeg4, xvid and theora,
// -crf for H.264 and HEVC, and -crf with a -b:v for the VP8 and VP9 encoders. ffv1 gets neither.
TEST(OptionTranslatorTest, SameQualitySuitsTheEncoder) {
    struct Row {
        const char* words;
        const char* quality;  // empty: the encoder is lossless and gets nothing
    };
    const Row rows[] = {
        {"-vcodec mpeg4 -y out.avi", " -q:v 2 "},
        {"-vcodec xvid -y out.avi", " -q:v 2 "},
        {"-vcodec h264 -y out.mp4", " -crf 18 "},
        {"-vcodec libx265 -y out.mkv", " -crf 20 "},
        {"-vcodec vp8 -y out.webm", " -crf 10 -b:v 20M "},
        {"-vcodec libvpx-vp9 -y out.webm", " -crf 15 -b:v 0 "},
        {"-vcodec theora -y out.ogv", " -q:v 10 "},
        {"-vcodec ffv1 -y out.mkv", ""},
        // Without a codec, the one ffmpeg picks for the container decides.
        {"-y out.mp4", " -crf 18 "},
        {"-f avi -y out.bin", " -q:v 2 "},
        {"-y out.avi", " -q:v 2 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const std::string out = Translated(std::string("-i in.avi -sameq ") + row.words);
        // The word itself must never survive, whichever quality replaces it.
        EXPECT_THAT(out, Not(HasSubstr("-sameq")));
        if (*row.quality != '\0') {
            EXPECT_THAT(out, HasSubstr(row.quality));
        } else {
            EXPECT_THAT(out, Not(HasSubstr("-q:v")));
            EXPECT_THAT(out, Not(HasSubstr("-crf")));
        }
    }
}

// An input named like an option and an output that looks like a URL both get the file: prefix, so
// ffmpeg reads them as local paths.
TEST(OptionTranslatorTest, PathsStayLocalFilesAndOverwriteIsExplicit) {
    const std::string out = Translated("-i -input.avi -vcodec mpeg4 http://host/out.avi");
    EXPECT_THAT(out, HasSubstr(" -i file:-input.avi "));
    EXPECT_THAT(out, HasSubstr(" file:http://host/out.avi "));
    // Without -y ffmpeg would ask on its input whether to overwrite, and wait for ever.
    EXPECT_THAT(out, HasSubstr(" -n "));
    EXPECT_THAT(out, Not(HasSubstr(" -y ")));
    // Only -pass counts as using the pass log; -passlogfile alone does not, and Translate refuses
    // it anyway.
    EXPECT_TRUE(OptionTranslator::UsesPassLog(Words("-i a -pass 1 b")));
    EXPECT_FALSE(OptionTranslator::UsesPassLog(Words("-i a -passlogfile x b")));
}

// A second pass yields two commands. The first differs by -y instead of -n, pass number 1, -an
// -sn, and the null muxer writing to /dev/null in place of the container and output.
TEST(OptionTranslatorTest, SecondPassRunsTheFirstOneBefore) {
    OptionTranslator::Result result;
    ASSERT_EQ(OptionTranslator::Translate(Words("-i in.avi -vcodec mpeg4 -pass 2 -f avi out.avi"),
                                          kPassLog, result),
              OptionTranslator::kOk);
    const std::vector<std::string> second = {
        "-hide_banner", "-nostats",      "-progress", "pipe:1",        "-n",     "-i",
        "file:in.avi",  "-map_metadata", "0",         "-map_chapters", "0",      "-c:v",
        "mpeg4",        "-pass",         "2",         "-passlogfile",  kPassLog, "-f",
        "avi",          "file:out.avi"};
    EXPECT_EQ(result.arguments, second);
    // The first pass only writes the log: no audio or subtitles, no file, and the null device
    // "exists".
    const std::vector<std::string> first = {"-hide_banner",
                                            "-nostats",
                                            "-progress",
                                            "pipe:1",
                                            "-y",
                                            "-i",
                                            "file:in.avi",
                                            "-map_metadata",
                                            "0",
                                            "-map_chapters",
                                            "0",
                                            "-c:v",
                                            "mpeg4",
                                            "-pass",
                                            "1",
                                            "-passlogfile",
                                            kPassLog,
                                            "-an",
                                            "-sn",
                                            "-f",
                                            "null",
                                            "file:/dev/null"};
    EXPECT_EQ(result.firstPass, first);

    // The same result is reused: firstPass, filled by the call above, must be emptied when only a
    // first pass is asked for.
    ASSERT_EQ(OptionTranslator::Translate(Words("-i in.avi -pass 1 out.avi"), kPassLog, result),
              OptionTranslator::kOk);
    EXPECT_TRUE(result.firstPass.empty());

    // A tag that reads as the pass word stays the tag: only the pass number changes.
    ASSERT_EQ(OptionTranslator::Translate(Words("-i in.avi -vtag -pass -pass 2 out.avi"), kPassLog,
                                          result),
              OptionTranslator::kOk);
    // The -pass after -vtag is taken as the tag's value, so only the later -pass 2 is the pass
    // word, and the first-pass command changes just that number to 1.
    EXPECT_THAT(Joined(result.firstPass), HasSubstr(" -tag:v -pass -pass 1 -passlogfile "));
    EXPECT_THAT(Joined(result.arguments), HasSubstr(" -tag:v -pass -pass 2 -passlogfile "));
}

// Each row must fail with kBadUsage. The last three numbers are near INT_MAX, so adding a band or
// side would overflow; 16385 and 16000 + 400 both exceed the 16384 limit.
TEST(OptionTranslatorTest, RefusedWords) {
    struct Row {
        const char* words;
        const char* reason;
    };
    const Row rows[] = {
        {"", "no output file"},
        {"-i in.avi -y", "no output file"},
        {"-i in.avi", "option -i needs a value"},
        {"-i in.avi -s out.avi", "option -s needs a value"},
        {"-ab 128k out.avi", "no input file"},
        {"-i in.avi -vpre hq out.avi", "option -vpre is not allowed"},
        {"-i in.avi -vhook x out.avi", "unknown option -vhook"},
        {"-i in.avi -s 640/480 out.avi", "bad value for -s: \"640/480\""},
        {"-i in.avi -s 0*480 out.avi", "bad frame size"},
        {"-i in.avi -s 640*480x out.avi", "bad value for -s"},
        {"-i in.avi -s 640*480 -padtop ten out.avi", "bad value for -padtop: \"ten\""},
        {"-i in.avi -s 640*480 -cropright -4 out.avi", "bad value for -cropright: \"-4\""},
        {"-i in.avi -s 100*100 -cropleft 60 -cropright 40 out.avi", "leave nothing"},
        // Sides and bands too large for any frame, whose sums would wrap round.
        {"-i in.avi -padtop 2147483647 -padbottom 1 out.avi", "bad value for -padtop"},
        {"-i in.avi -s 640*480 -cropleft 2147483647 -cropright 2 out.avi",
         "bad value for -cropleft"},
        {"-i in.avi -s 2147483647*480 -padleft 2 out.avi", "bad value for -s"},
        {"-i in.avi -vol loud out.avi", "bad value for -vol: \"loud\""},
        // Words that would make ffmpeg open another file, or build a filter of its own.
        {"-i in.avi -i /etc/shadow out.avi", "only one input file"},
        {"-i in.avi extra.mp4 out.avi", "unexpected word \"extra.mp4\""},
        {"-i in.avi -vcodec libx264 extra.mp4 out.avi", "unexpected word \"extra.mp4\""},
        {"-i in.avi -vf movie=/etc/passwd out.avi", "option -vf is not allowed"},
        {"-i in.avi -af amovie=/etc/passwd out.avi", "option -af is not allowed"},
        {"-i in.avi -filter_complex anullsrc out.avi", "option -filter_complex is not allowed"},
        {"-i in.avi -lavfi anullsrc out.avi", "option -lavfi is not allowed"},
        {"-i in.avi -passlogfile /tmp/x out.avi", "option -passlogfile is not allowed"},
        {"-i in.avi -x264-params stats=/tmp/x.log out.avi", "bad value for -x264-params"},
        {"-i in.avi -x264-params keyint=25:pass=1 out.avi", "bad value for -x264-params"},
        {"-i in.avi -x265-params analysis-save=/tmp/a out.avi", "bad value for -x265-params"},
        {"-i in.avi -x265-params csv=/tmp/c out.avi", "bad value for -x265-params"},
        {"-i in.avi -attach /etc/passwd out.avi", "option -attach is not allowed"},
        {"-i in.avi -dump_attachment:t x out.avi", "option -dump_attachment:t is not allowed"},
        {"-i in.avi -vstats_file /tmp/v out.avi", "option -vstats_file is not allowed"},
        {"-i in.avi -progress /tmp/p out.avi", "option -progress is not allowed"},
        {"-i in.avi -f tee out.avi", "bad value for -f: \"tee\""},
        {"-i in.avi -f segment out.avi", "bad value for -f"},
        {"-i in.avi -f - out.avi", "bad value for -f: \"-\""},
        {"-i in.avi -f -i out.avi", "bad value for -f"},
        {"-i in.avi -s 16385*16 out.avi", "bad value for -s"},
        {"-i in.avi -s 16000*16 -padleft 400 out.avi", "larger than 16384"},
        {"-i in.avi -s 640*360 -padtop 2 -padcolor black,metadata=mode=print:file=x out.avi",
         "bad value for -padcolor"},
        {"-i in.avi -crf out.avi", "option -crf needs a value"},
        {"-i in.avi out.m3u8", "the container hls does not write one plain file"},
        {"-i in.avi out.mpd", "the container dash does not write one plain file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        OptionTranslator::Result result;
        EXPECT_EQ(OptionTranslator::Translate(Words(row.words), kPassLog, result),
                  OptionTranslator::kBadUsage);
        EXPECT_THAT(result.error, HasSubstr(row.reason));
        // rfind with position 0 only tests whether the error starts with "convert: ".
        EXPECT_EQ(result.error.rfind("convert: ", 0), 0u);
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << "one line";
        // A refusal must leave no partial command behind.
        EXPECT_TRUE(result.arguments.empty());
    }
}

// A picture profile is judged by the output's real name: one picture of a kind the picture
// muxer writes, under that very name, whatever the profile's extension key proposed.
TEST(OptionTranslatorTest, APictureIsJudgedByTheRealOutputName) {
    // An image2 output with a picture name gains -update 1 so that ffmpeg keeps rewriting one
    // file; frame%d.jpg is accepted in the same way.
    const std::string base = "-i in.avi -vcodec png -f image2 -y ";
    EXPECT_THAT(Translated(base + "taken.png"), HasSubstr(" -update 1 -f image2 file:taken.png "));
    EXPECT_THAT(Translated("-i in.avi -vcodec mjpeg -y frame%d.jpg"),
                HasSubstr(" -update 1 -f image2 file:frame%d.jpg "));
    // Names with an unknown or non-picture extension, with none, or with .j2c are refused for
    // image2 even though -f image2 was given.
    for (const char* output : {"taken.y", "taken.mp4", "taken", "taken.j2c"}) {
        SCOPED_TRACE(output);
        OptionTranslator::Result result;
        EXPECT_EQ(OptionTranslator::Translate(Words(base + output), kPassLog, result),
                  OptionTranslator::kBadUsage);
        EXPECT_THAT(result.error, HasSubstr("name is no single picture for the image2 container"));
    }
}
