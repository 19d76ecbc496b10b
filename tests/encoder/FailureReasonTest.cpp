/*
 * Checks how FailureReason picks one reason for a failed ffmpeg run from its log lines, and how
 * FfmpegLogLine splits a tagged line. Each raw line is parsed by FfmpegLogLine::Parse and handed
 * to FailureReason::TakeLine in the order ffmpeg wrote it. Describe is called only after the last
 * line, with the exit code and the terminating signal. The last test pins down the parsed fields
 * those calls depend on: the level tag, whether a "[part @ address]" prefix was present, the shown
 * text and the bare message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder/FailureReason.h"
#include "encoder/FfmpegLogLine.h"

namespace {

// The reason for a run of ffmpeg that wrote these lines (as -loglevel level+info tags them)
// and ended so.
std::string ReasonFor(const std::vector<std::string>& lines, int exitCode, int termSignal = 0,
                      const std::string& writtenPath = "/out/.x.partial-ab12.mp4") {
    // The default path is the same file the trailer row's lines name, so a row may mention the
    // output by its written path.
    FailureReason reason(writtenPath);
    for (const std::string& line : lines) {
        // Parsing first means the reason sees the level and message already split off, one line at
        // a time.
        reason.TakeLine(FfmpegLogLine::Parse(line));
    }
    // A termSignal of 0 stands for a run that ended by exiting; the crash rows pass -1 as the exit
    // code together with a signal.
    return reason.Describe(exitCode, termSignal);
}

}  // namespace

// Each row is what ffmpeg 5.1 wrote in a real failure, cut to its last lines.
TEST(FailureReasonTest, TheMostTellingLineOfRealFailuresIsTheReason) {
    // A row holds the lines of one run, how it ended, and the exact reason expected.
    struct Row {
        const char* what;
        std::vector<std::string> lines;
        int exitCode;
        int termSignal;
        const char* reason;
    };
    // The rows fix the precedence. A system error beats later generic lines, and an error line
    // still gives the reason when ffmpeg exits 0. An exit of 139 with only info lines reports the
    // status. A signal after error words keeps the last error and appends the signal in
    // parentheses. A lone generic line loses its trailing " -- ". Info lines with exit 0 give
    // "ffmpeg wrote no output".
    const Row rows[] = {
        {"a full disk with an MP4 profile: the system error wins over the later generic line",
         {"[libx264 @ 0x562428ce1f00] [info] profile High, level 1.1, 4:2:0, 8-bit",
          "[error] Could not write header for output file #0 (incorrect codec parameters ?): No "
          "space left on device",
          "[error] Error initializing output stream 0:0 -- ",
          "[aac @ 0x562428ce2840] [info] Qavg: 102.568",
          "[aac @ 0x562428ce2840] [warning] 2 frames left in the queue on closing",
          "[info] Conversion failed!"},
         1,
         0,
         "No space left on device"},
        {"a full disk while the trailer is written: ffmpeg exits 0",
         {"[info] Output #0, matroska, to 'file:/out/.x.partial-ab12.mp4':",
          "[error] Error writing trailer of file:/out/.x.partial-ab12.mp4: No space left on "
          "device",
          "[info] frame=   50 fps=0.0 q=2.0 Lsize=      60kB time=00:00:02.01 bitrate= "
          "242.9kbits/s",
          "[info] video:51kB audio:4kB subtitle:0kB other streams:0kB global headers:3kB",
          "[error] Error closing file file:/out/.x.partial-ab12.mp4: No space left on device"},
         0,
         0,
         "No space left on device"},
        {"-r 0: a fatal line whose colon is no cause of its own",
         {"[info]       vendor_id       : [0][0][0][0]", "[fatal] Invalid framerate value: 0"},
         1,
         0,
         "Invalid framerate value: 0"},
        {"an unknown encoder",
         {"[info]       handler_name    : SoundHandler", "[fatal] Unknown encoder 'no_such_codec'"},
         1,
         0,
         "Unknown encoder 'no_such_codec'"},
        {"not a media file: the library's own words win over the demuxer's detail",
         {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5559] [warning] Format mov,mp4,m4a,3gp,3g2,mj2 detected "
          "only with low score of 1, misdetection possible!",
          "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5559] [error] moov atom not found",
          "[error] file:notes.mp4: Invalid data found when processing input"},
         1,
         0,
         "Invalid data found when processing input"},
        {"a missing output folder",
         {"[info]       vendor_id       : [0][0][0][0]",
          "[error] file:nofolder/x.mp4: No such file or directory"},
         1,
         0,
         "No such file or directory"},
        {"an ffmpeg that exits 139 with only info lines",
         {"[info]     Metadata:", "[info]       encoder         : Lavc59.37.100 aac"},
         139,
         0,
         "ffmpeg exited with status 139"},
        {"a crash",
         {"[info]       encoder         : Lavc59.37.100 aac"},
         -1,
         11,
         "ffmpeg was killed by signal 11"},
        {"an abort after ffmpeg said why: its words first",
         {"[mpeg4 @ 0x55d1] [error] bitrate tolerance 21333 too small for bitrate 62000, "
          "overriding",
          "[mpeg4 @ 0x55d1] [error] requested bitrate is too low",
          "[fatal] malloc(): corrupted top size"},
         -1,
         6,
         "malloc(): corrupted top size (ffmpeg was then killed by signal 6)"},
        {"only the generic line",
         {"[error] Error initializing output stream 0:0 -- "},
         1,
         0,
         "Error initializing output stream 0:0"},
        {"statistics after a clean exit are no reason",
         {"[info] video:242kB audio:85kB subtitle:0kB muxing overhead: 2.366422%",
          "[aac @ 0x55a76c5b2640] [info] Qavg: 123.657"},
         0,
         0,
         "ffmpeg wrote no output"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The whole string is compared, so any change to trimming or to the suffix wording fails
        // here.
        EXPECT_EQ(ReasonFor(row.lines, row.exitCode, row.termSignal), row.reason);
    }
}

// A decoder error from a part is counted as an error but is not an output error; a later write
// error on the output turns HasOutputError true.
TEST(FailureReasonTest, AnErrorAboutTheOutputIsKnownAsOne) {
    FailureReason reason("/out/.x.partial-ab12.mp4");
    reason.TakeLine(FfmpegLogLine::Parse("[h264 @ 0x1] [error] Invalid NAL unit size (1 > 0)."));
    EXPECT_FALSE(reason.HasOutputError());
    EXPECT_EQ(reason.GetErrorCount(), 1);
    reason.TakeLine(
        FfmpegLogLine::Parse("[error] av_interleaved_write_frame(): No space left on device"));
    EXPECT_TRUE(reason.HasOutputError());
}

// The level tag is always removed. The part prefix stays in shown but not in message, and fromPart
// records whether it was there.
TEST(FfmpegLogLineTest, TheLevelAndThePartAreTakenOff) {
    const FfmpegLogLine part = FfmpegLogLine::Parse("[h264 @ 0x55d] [error] Invalid NAL unit size");
    EXPECT_EQ(part.level, "error");
    EXPECT_TRUE(part.fromPart);
    EXPECT_TRUE(part.IsError());
    EXPECT_EQ(part.shown, "[h264 @ 0x55d] Invalid NAL unit size");
    EXPECT_EQ(part.message, "Invalid NAL unit size");
    const FfmpegLogLine plain = FfmpegLogLine::Parse("[info] Stream mapping:");
    EXPECT_FALSE(plain.fromPart);
    EXPECT_FALSE(plain.IsError());
    EXPECT_EQ(plain.shown, "Stream mapping:");
    // A bracket holding no known level is no tag: level stays empty and the line is shown
    // unchanged.
    const FfmpegLogLine untagged = FfmpegLogLine::Parse("[not a level] text");
    EXPECT_EQ(untagged.level, "");
    EXPECT_EQ(untagged.shown, "[not a level] text");
}
