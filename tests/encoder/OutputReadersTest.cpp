#include <gtest/gtest.h>

#include "contract/EncoderContract.h"
#include "encoder/ProgressReport.h"
#include "mvutil/CLineSplitter.h"

namespace {

using LineSplitter = CLineSplitter;

std::vector<std::string> Split(LineSplitter& splitter, const std::vector<std::string>& chunks) {
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks) {
        splitter.Feed(chunk, [&](const std::string& line) { lines.push_back(line); });
    }
    splitter.Finish([&](const std::string& line) { lines.push_back(line + "<end>"); });
    return lines;
}

}  // namespace

TEST(LineSplitterTest, EachSideCutsLinesItsOwnWay) {
    // ffmpeg's lines, as convert reads them: "\r" and "\n" both end a line.
    LineSplitter ffmpeg("\r\n");
    EXPECT_EQ(Split(ffmpeg, {"one\r\ntwo\rthr", "ee\nfo", "ur"}),
              (std::vector<std::string>{"one", "", "two", "three", "four<end>"}));
    // convert's lines, as the engine reads them: "\r" ends a line and a "\n" is left out, also
    // one that comes first in a read.
    LineSplitter engine("\r", "\n");
    EXPECT_EQ(Split(engine, {"one\r", "\ntwo\r\r\nth\nree"}),
              (std::vector<std::string>{"one", "two", "", "three<end>"}));
}

TEST(LineSplitterTest, OverlongLineKeepsItsHeadOnly) {
    for (LineSplitter splitter : {LineSplitter("\r"), LineSplitter("\r", "\n")}) {
        const std::string flood(LineSplitter::MAX_LINE / 2 + 7, 'x');
        const std::vector<std::string> lines = Split(splitter, {flood, flood, flood, "\rnext\r"});
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string(LineSplitter::MAX_LINE, 'x'));
        EXPECT_EQ(lines[1], "next");
    }
}

TEST(ProgressReportTest, OneContractLinePerBlock) {
    ProgressReport report;
    const std::vector<std::string> block = {
        "frame=75",          "fps=25.00",           "bitrate= 851.2kbits/s",
        "total_size=319488", "out_time_us=3000000", "out_time=00:00:03.000000",
        "speed=1x"};
    for (const std::string& line : block) {
        EXPECT_EQ(report.TakeLine(line), "");
    }
    EXPECT_EQ(report.TakeLine("progress=continue"),
              "frame=75 size=312kB time=3.00 bitrate=851.2kbits/s\r");

    // What ffmpeg does not know yet ("N/A", a negative start time) leaves the last known value.
    EXPECT_EQ(report.TakeLine("out_time_us=-23220"), "");
    EXPECT_EQ(report.TakeLine("total_size=N/A"), "");
    EXPECT_EQ(report.TakeLine("bitrate=N/A"), "");
    EXPECT_EQ(report.TakeLine("out_time_us=3456789"), "");
    EXPECT_EQ(report.TakeLine("progress=end"), "frame=75 size=312kB time=3.46 bitrate=N/A\r");
}

TEST(ProgressReportTest, FirstBlockBeforeAnythingIsKnown) {
    ProgressReport report;
    EXPECT_EQ(report.TakeLine("not a key value line"), "");
    EXPECT_EQ(report.TakeLine("progress=continue"), "frame=0 size=0kB time=0.00 bitrate=N/A\r");
}
