#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/EncoderProcess.h"
#include "mvutil/CSimpleLogger.h"
#include "support/TempDir.h"

namespace {

// Output fed to the runner chunk by chunk, as reads deliver it, with the log sent to a temp
// folder of its own.
class EncoderOutputTest : public testing::Test {
protected:
    EncoderOutputTest() {
        // The logger is released before and after each test, and the directory is reset
        // afterwards, so logs go only to this test's folder.
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory(m_logs.Str());
        m_runner.PrepareRun("", m_progress);
    }
    ~EncoderOutputTest() override {
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory("");
    }

    void Feed(const std::vector<std::string>& chunks) {
        for (const std::string& chunk : chunks) {
            m_runner.ConsumeOutput(chunk);
        }
    }
    // Everything logged so far.
    std::string Logged() const {
        // Releases the logger first, then reads back every file in the folder.
        CSimpleLogger::Release();
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(m_logs.Path())) {
            text += ReadFile(entry.path().string());
        }
        return text;
    }

    TempDir m_logs;
    std::shared_ptr<ConversionProgress> m_progress = std::make_shared<ConversionProgress>();
    EncoderProcess m_runner;
};

struct OutputCase {
    const char* name;
    std::vector<std::string> chunks;
    double time;
    std::string lastErrorLine;
};

}  // namespace

TEST_F(EncoderOutputTest, LinesEndAtCarriageReturnsAndTheLatestProgressLineCounts) {
    // A progress line must hold frame= or size=, then time=, then bitrate=, matched in any case. A
    // time= that comes after bitrate= is not read. Only the latest complete progress line sets the
    // time, and progress lines never become the last error line.
    const OutputCase cases[] = {
        {"CR ends a line", {"frame=1 time=1.5 bitrate=1\rFFmpeg Banner\r"}, 1.5, "FFmpeg Banner"},
        {"CR LF", {"Line A\r\nframe=2 time=2.5 bitrate=1\r\n"}, 2.5, "Line A"},
        {"split across reads", {"frame=5 time=2.", "25 bitrate=9\r"}, 2.25, ""},
        {"chunks without CR",
         {"Input #0, ", "lavfi, from 'x'", ":\r"},
         0.0,
         "Input #0, lavfi, from 'x':"},
        {"latest progress line of a chunk",
         {"frame=1 time=1 bitrate=1\rframe=2 time=2 bitrate=1\rWarning\r"},
         2.0,
         "Warning"},
        {"upper case", {"FRAME=3 TIME=3.5 BITRATE=1\r"}, 3.5, ""},
        {"size= line", {"size=10kB time=4.0 bitrate=1\r"}, 4.0, ""},
        {"progress line without bitrate=", {"frame=5 time=9.00\r"}, 0.0, ""},
        {"time= after bitrate=",
         {"frame=5 time=4 bitrate=1\r", "frame=6 bitrate=1 time=9\r"},
         0.0,
         ""},
        {"incomplete last line waits", {"frame=1 time=1 bitrate=1\rframe=2 time=2 bitr"}, 1.0, ""},
    };
    for (const OutputCase& c : cases) {
        // Each case gets its own runner and progress object, so a partial line from one case
        // cannot run into the next.
        auto progress = std::make_shared<ConversionProgress>();
        EncoderProcess runner;
        runner.PrepareRun("", progress);
        for (const std::string& chunk : c.chunks) {
            runner.ConsumeOutput(chunk);
        }
        EXPECT_DOUBLE_EQ(progress->GetTime(), c.time) << c.name;
        EXPECT_EQ(progress->GetLastErrorLine(), c.lastErrorLine) << c.name;
    }
}

TEST_F(EncoderOutputTest, TheEncodersWarningIsKeptAsASentenceAndLogged) {
    // The "convert: warning: " prefix is stripped for the warning sentence, but the log keeps the
    // line as written.
    Feed({"frame=1 time=4.9 bitrate=1\r",
          "convert: warning: the source seems damaged: the output holds 00:00:04 of "
          "00:00:10\r\n"});
    EXPECT_EQ(m_progress->GetWarning(),
              "the source seems damaged: the output holds 00:00:04 of 00:00:10");
    EXPECT_EQ(m_progress->GetLastErrorLine(), "") << "a warning is not an error line";
    EXPECT_NE(Logged().find("convert: warning: the source seems damaged"), std::string::npos);
}

TEST_F(EncoderOutputTest, EveryLineIsLoggedOnceAsTheEncoderWroteIt) {
    // Lower case is for reading the position only.
    Feed({"Stream #0:0: Video\r\n", "frame=1 TIME=1 bitrate=1\r", "\r\nPartial", " Line\r"});
    EXPECT_EQ(Logged(), "Stream #0:0: Video\r\nframe=1 TIME=1 bitrate=1\r\n\r\nPartial Line\r\n");
    EXPECT_DOUBLE_EQ(m_progress->GetTime(), 1.0);
}

TEST_F(EncoderOutputTest, AnOverlongLineKeepsItsFirst64KiB) {
    const std::string piece(511, 'a');
    std::vector<std::string> chunks;
    // 400 pieces of 511 characters make 204400 characters with no line end, and only the first
    // 65536 of them are kept.
    for (int i = 0; i < 400; ++i) {  // about 200 KiB without a line end
        chunks.push_back(piece);
    }
    // The CR that closes the overlong line comes first, so the progress line after it is read
    // whole.
    chunks.push_back("\rframe=1 time=6 bitrate=1\r");
    Feed(chunks);
    EXPECT_EQ(m_progress->GetLastErrorLine(), std::string(64 * 1024, 'a'));
    EXPECT_DOUBLE_EQ(m_progress->GetTime(), 6.0) << "the lines after it are whole";
}
