#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "encoder/OptionTranslator.h"
#include "media/MediaInfo.h"
#include "mvutil/CCommandLineUtil.h"

using testing::HasSubstr;
using testing::Not;

namespace {

SubtitleStreamInfo Subtitle(const char* codec, int kind, int decoder = 1, int isDefault = 0) {
    SubtitleStreamInfo stream;
    stream.codecName = codec;
    stream.kind = kind;
    stream.decoderPresent = decoder;
    stream.isDefault = isDefault;
    return stream;
}

// One video stream; English (default), French and an audio stream nothing can decode; text,
// picture, MP4 text and undecodable text subtitles, none of them marked default.
MediaInfo Source() {
    MediaInfo info;
    info.Reset("in.mkv");
    info.AddVideoStream(1, 1000000, 25, 1);
    info.AddAudioStream(1, 128000, 48000, 2, "eng", 1);
    info.AddAudioStream(1, 128000, 48000, 2, "fra", 0);
    info.AddAudioStream(0, 128000, 48000, 2, "deu", 0);
    info.AddSubtitleStream(Subtitle("subrip", SubtitleStreamInfo::kText));
    info.AddSubtitleStream(Subtitle("hdmv_pgs_subtitle", SubtitleStreamInfo::kPicture));
    info.AddSubtitleStream(Subtitle("mov_text", SubtitleStreamInfo::kText));
    info.AddSubtitleStream(Subtitle("hdmv_text_subtitle", SubtitleStreamInfo::kText, 0));
    return info;
}

struct Translation {
    std::string line;   // ffmpeg's arguments with a space on both ends
    std::string first;  // the first pass of two, likewise
    int reads = 0;      // how often the source was read
};

Translation Translate(const std::string& words, const MediaInfo& source = Source(),
                      int readResult = 0) {
    std::vector<std::string> split;
    CCommandLineUtil::SplitArguments(words, split);
    Translation translation;
    const OptionTranslator::SourceReader reader = [&](const std::string& path, MediaInfo& info) {
        EXPECT_EQ(path, "in.mkv");
        ++translation.reads;
        info = source;
        return readResult;
    };
    OptionTranslator::Result result;
    EXPECT_EQ(OptionTranslator::Translate(split, "/tmp/pass", result, reader),
              OptionTranslator::kOk)
        << result.error;
    for (const auto& [arguments, joined] : {std::pair{&result.arguments, &translation.line},
                                            std::pair{&result.firstPass, &translation.first}}) {
        *joined = " ";
        for (const std::string& argument : *arguments) {
            *joined += argument + " ";
        }
    }
    return translation;
}

constexpr const char* kVideoAndBothAudio =
    " -map 0:v:0? -map 0:a:0? -map 0:a:1? -disposition:a:1 -default -map_metadata ";
constexpr const char* kMetadata = " -map_metadata 0 -map_chapters 0 ";

}  // namespace

TEST(StreamMappingTest, EachContainerTakesWhatItCanCarry) {
    struct Row {
        const char* words;  // between "-i in.mkv" and the output
        const char* output;
        const char* mapping;  // what follows the input
        const char* absent;   // a fragment that must not appear
    };
    const Row rows[] = {
        // Every decodable audio track; subtitles as they are, MP4 text rewritten as SubRip.
        {"-acodec aac -vcodec libx264 -f matroska", "out.mkv",
         " -map 0:v:0? -map 0:a:0? -map 0:a:1? -map 0:s:0? -map 0:s:1? -map 0:s:2? "
         "-c:s:0 copy -c:s:1 copy -c:s:2 srt -disposition:a:1 -default "
         "-disposition:s:0 -default -disposition:s:1 -default -disposition:s:2 -default ",
         "0:a:2"},
        // Text becomes MP4 text; the picture subtitle is left out.
        {"-acodec aac -vcodec libx264 -f mp4", "out.mp4",
         " -map 0:v:0? -map 0:a:0? -map 0:a:1? -map 0:s:0? -map 0:s:2? "
         "-c:s:0 mov_text -c:s:1 copy -disposition:a:1 -default "
         "-disposition:s:0 -default -disposition:s:1 -default ",
         "0:s:1"},
        {"-acodec aac -vcodec libx264", "out.MOV",
         " -map 0:v:0? -map 0:a:0? -map 0:a:1? -map 0:s:0? -map 0:s:2? -c:s:0 mov_text "
         "-c:s:1 copy ",
         "0:s:1"},
        {"-acodec libopus -vcodec libvpx-vp9 -f webm", "out.webm",
         " -map 0:v:0? -map 0:a:0? -map 0:a:1? -map 0:s:0? -map 0:s:2? "
         "-c:s:0 webvtt -c:s:1 webvtt ",
         "0:s:1"},
        // Several audio tracks, no subtitles.
        {"-acodec ac3 -vcodec mpeg2video -f dvd", "out.mpg", kVideoAndBothAudio, "0:s"},
        {"-acodec ac3 -vcodec mpeg2video", "out.ts", kVideoAndBothAudio, "0:s"},
        {"-acodec mp3 -vcodec mpeg4 -f avi", "out.avi", kVideoAndBothAudio, "0:s"},
        // One audio track: the one marked default.
        {"-vcodec flv", "out.flv", " -map 0:v:0? -map 0:a:0? -map_metadata ", "0:a:1"},
        {"-vn -acodec libmp3lame -f mp3", "out.mp3", " -map 0:a:0? -map_metadata ", "0:v"},
        {"-vn -acodec aac -f mp4", "out.m4a", " -map 0:a:0? -map_metadata ", "0:s"},
        // A mute video keeps its subtitles.
        {"-an -vcodec libx264 -f mp4", "out.mp4", " -map 0:v:0? -map 0:s:0? -map 0:s:2? ", "0:a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const Translation translation =
            Translate(std::string("-i in.mkv ") + row.words + " -y " + row.output);
        EXPECT_THAT(translation.line, HasSubstr(std::string(" -i file:in.mkv") + row.mapping));
        EXPECT_THAT(translation.line, HasSubstr(kMetadata));
        EXPECT_THAT(translation.line, Not(HasSubstr(row.absent)));
        EXPECT_EQ(translation.reads, 1);
    }
}

TEST(StreamMappingTest, OneTrackIsTheDefaultElseTheFirstDecodable) {
    struct Row {
        std::vector<std::pair<int, int>> audio;  // decoder present, marked default
        const char* mapping;
    };
    const Row rows[] = {
        {{{1, 0}, {1, 1}}, " -map 0:a:1? -map_metadata "},
        {{{1, 0}, {1, 0}}, " -map 0:a:0? -map_metadata "},
        {{{0, 1}, {1, 0}, {1, 0}}, " -map 0:a:1? -map_metadata "},
        {{{0, 0}}, " -map_metadata "},
    };
    for (const Row& row : rows) {
        MediaInfo source;
        for (const auto& [decoder, isDefault] : row.audio) {
            source.AddAudioStream(decoder, 0, 48000, 2, "", isDefault);
        }
        for (const char* words : {"-vn -acodec flac out.flac", "-vcodec flv out.flv"}) {
            SCOPED_TRACE(std::string(words) + " / " + row.mapping);
            const std::string line = Translate(std::string("-i in.mkv ") + words, source).line;
            EXPECT_THAT(line, HasSubstr(row.mapping));
            EXPECT_THAT(line, Not(HasSubstr("-disposition")));
        }
    }
}

TEST(StreamMappingTest, WithoutTheSourcesStreamsFfmpegChooses) {
    struct Row {
        const char* words;
        int readResult;
        int reads;
        const char* mapping;  // what follows the input
    };
    const Row rows[] = {
        // The source cannot be read: ffmpeg's own choice, tags and chapters still kept.
        {"-i in.mkv -vcodec libx264 out.mkv", -2, 1, kMetadata},
        {"-i in.mkv -vn -acodec libmp3lame out.mp3", -1, 1, kMetadata},
        // Containers not known here, and a run without audio or video, are ffmpeg's to choose.
        {"-i in.mkv -vcodec ffv1 -f nut out.nut", 0, 0, kMetadata},
        {"-i in.mkv -an -vn out.mkv", 0, 0, kMetadata},
        // A picture takes the video stream alone, which needs no reading.
        {"-i in.mkv -vcodec gif -f gif out.gif", 0, 0, " -map 0:v:0? -map_metadata "},
        {"-i in.mkv -vcodec png -f image2 out%03d.png", 0, 0, " -map 0:v:0? -map_metadata "},
        // So does a mute video in a container without subtitles.
        {"-i in.mkv -an -vcodec mpeg4 out.avi", 0, 0, " -map 0:v:0? -map_metadata "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const Translation translation = Translate(row.words, Source(), row.readResult);
        EXPECT_EQ(translation.reads, row.reads);
        EXPECT_THAT(translation.line, HasSubstr(row.mapping));
        EXPECT_THAT(translation.line, Not(HasSubstr(" -map 0:a")));
        EXPECT_THAT(translation.line, Not(HasSubstr(" -map 0:s")));
    }
}

TEST(StreamMappingTest, TheProfilesOwnWordsWin) {
    const std::string base = "-i in.mkv -acodec aac -vcodec libx264 -f matroska ";
    // Its maps replace the whole choice, and the source is not read for it.
    const Translation mapped = Translate(base + "-map 0:v -map 0:a:1 -y out.mkv");
    EXPECT_EQ(mapped.reads, 0);
    EXPECT_THAT(mapped.line, Not(HasSubstr("?")));
    EXPECT_THAT(mapped.line, Not(HasSubstr("-c:s:")));
    EXPECT_THAT(mapped.line, HasSubstr(" -map 0:v -map 0:a:1 "));
    // Its own word for tags or chapters stands alone.
    const Translation stripped = Translate(base + "-map_metadata -1 -map_chapters -1 -y out.mkv");
    EXPECT_THAT(stripped.line, Not(HasSubstr("-map_metadata 0")));
    EXPECT_THAT(stripped.line, Not(HasSubstr("-map_chapters 0")));
    EXPECT_THAT(stripped.line, HasSubstr(" -map 0:a:1? "));
    // Tags and subtitle codecs it sets come after ours, and ffmpeg takes the later one.
    const Translation later = Translate(base + "-metadata title=Mine -c:s ass -y out.mkv");
    EXPECT_LT(later.line.find("-map_metadata 0"), later.line.find("-metadata title=Mine"));
    EXPECT_LT(later.line.find("-c:s:2 srt"), later.line.find("-c:s ass"));
}

TEST(StreamMappingTest, FirstPassWritesNeitherSoundNorSubtitles) {
    const Translation translation =
        Translate("-i in.mkv -vcodec libx264 -pass 2 -f matroska out.mkv");
    EXPECT_EQ(translation.reads, 1);
    EXPECT_THAT(translation.first, HasSubstr(" -map 0:a:1? "));
    EXPECT_THAT(translation.first, HasSubstr(" -an -sn -f null file:/dev/null "));
    EXPECT_THAT(translation.line, Not(HasSubstr(" -sn ")));
}
