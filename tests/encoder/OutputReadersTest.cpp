#include <gtest/gtest.h>

#include "encoder/LineSplitter.h"
#include "encoder/ProgressReport.h"

namespace {

std::vector<std::string> Split(LineSplitter& splitter, const std::vector<std::string>& chunks) {
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks) {
        splitter.Feed(chunk, [&](const std::string& line) { lines.push_back(line); });
    }
    return lines;
}

}  // namespace

TEST(LineSplitterTest, EndsLinesAtCrOrLfAndCarriesTheRest) {
    LineSplitter splitter;
    EXPECT_EQ(Split(splitter, {"one\r\ntwo\rthr", "ee\nfo", "ur"}),
              (std::vector<std::string>{"one", "two", "three"}));
    std::vector<std::string> rest;
    splitter.Finish([&](const std::string& line) { rest.push_back(line); });
    EXPECT_EQ(rest, std::vector<std::string>{"four"});
}

TEST(LineSplitterTest, OverlongLineKeepsItsHeadOnly) {
    LineSplitter splitter;
    const std::string flood(LineSplitter::kMaxLine / 2 + 7, 'x');
    const std::vector<std::string> lines = Split(splitter, {flood, flood, flood, "\rnext\r"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(LineSplitter::kMaxLine, 'x'));
    EXPECT_EQ(lines[1], "next");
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
