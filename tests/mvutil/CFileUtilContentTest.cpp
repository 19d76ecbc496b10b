/*
 * Runs CFileUtil's directory creation, line reading, capped byte reading, text writing and
 * FIFO-guarded writing against real files in a temporary folder. Each test builds its inputs with
 * TempDir, calls one CFileUtil function, and checks both the return code and what is left on disk
 * or in the caller's output. The output vector or string is seeded with "kept" before each call.
 * This shows whether a call appends, overwrites or leaves the output alone when it fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "mvutil/CFileUtil.h"
#include "support/ResultFamily.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(CFileUtilContentTest, CreateDirectorysBuildsTheMissingChain) {
    TempDir dir;
    // Only "a" exists beforehand, so the call has to create the two missing levels b and c; the
    // repeat call shows an existing directory still counts as success.
    fs::create_directory(dir.Path() / "a");
    const std::string deep = dir.File("a/b/c");
    EXPECT_EQ(CFileUtil::CreateDirectorys(deep), 1);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(CFileUtil::CreateDirectorys(deep), 1) << "an existing directory";

    // Doubled and trailing slashes make no empty pieces: "x//y/" creates x and then y.
    EXPECT_EQ(CFileUtil::CreateDirectorys(dir.File("x//y/")), 1);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "x" / "y"));
    EXPECT_EQ(CFileUtil::CreateDirectorys("/" + dir.File("net/share")), 1)
        << "a leading // is kept in front of the first piece";
    EXPECT_TRUE(fs::is_directory(dir.Path() / "net" / "share"));

    // A regular file anywhere in the chain, or as the path itself, gives 0, as does an empty path.
    const std::string file = dir.Write("file", "x");
    EXPECT_EQ(CFileUtil::CreateDirectorys(file + "/sub"), 0);
    EXPECT_EQ(CFileUtil::CreateDirectorys(file), 0);
    EXPECT_EQ(CFileUtil::CreateDirectorys(""), 0);
}

TEST(CFileUtilContentTest, GetFileContentTable) {
    // kMaxLineLength characters is the longest accepted line; one more character makes it too
    // long.
    const std::string longest(CFileUtil::kMaxLineLength, 'x');
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // CR LF case traced: "a\r\nb\r\n\r\n" gives a, b and one empty line, because the CR before
    // each LF is dropped and a final LF adds no extra line. A too-long line stops reading there:
    // "too long a line" returns only "a". The CR LF variant returns nothing because its first line
    // is already too long. The CR of a CR LF pair is not counted toward the length, but the extra
    // "y" is.
    const Case cases[] = {
        {"final line feed", "a\nb\n", {"a", "b"}},
        {"no final line feed", "a\nb", {"a", "b"}},
        {"empty line inside", "a\n\nb\n", {"a", "", "b"}},
        {"empty file", "", {}},
        {"one line feed", "\n", {""}},
        {"CR LF line ends", "a\r\nb\r\n\r\n", {"a", "b", ""}},
        {"longest line", longest + "\nnext", {longest, "next"}},
        {"longest line ending in CR LF", longest + "\r\nnext\r\n", {longest, "next"}},
        {"longest last line ending in CR", "a\n" + longest + "\r", {"a", longest}},
        {"too long a line before CR LF", longest + "y\r\nnext\r\n", {}},
        {"longest last line", "a\n" + longest, {"a", longest}},
        {"too long a line", "a\n" + longest + "y\nnext\n", {"a"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The seeded entry shows lines are appended after what the vector holds, and the return
        // value counts only the lines read.
        std::vector<std::string> lines = {"kept"};
        EXPECT_EQ(CFileUtil::GetFileContent(dir.Write("f.txt", c.content), lines),
                  static_cast<int>(c.lines.size()))
            << c.name;
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines) << c.name;
    }

    // A missing file, a folder, an endless device, a FIFO and a file one byte over
    // kMaxTextFileSize all return -1 and leave the vector untouched; the FIFO case would hang the
    // test if it blocked.
    for (const std::string& unreadable :
         {dir.File("missing.txt"), dir.Str(), std::string("/dev/zero"), dir.Fifo("fifo"),
          dir.Sized("huge.txt", CFileUtil::kMaxTextFileSize + 1)}) {
        std::vector<std::string> lines = {"kept"};
        EXPECT_EQ(CFileUtil::GetFileContent(unreadable, lines), -1) << unreadable;
        EXPECT_EQ(lines, std::vector<std::string>{"kept"});
    }
}

TEST(CFileUtilContentTest, ReadResultsKeepTheirValuesAndTexts) {
    using R = CFileUtil::ReadResult;
    // Pins each ReadResult to the integer listed with it, Ok 0 down to Failed -4, and hands
    // Describe over for their texts.
    ExpectResultFamily<R>(
        {{R::Ok, 0}, {R::CannotOpen, -1}, {R::NotRegular, -2}, {R::TooLarge, -3}, {R::Failed, -4}},
        CFileUtil::Describe);
}

// Reads never block on a FIFO, never run on along a device, and stop at the cap.
TEST(CFileUtilContentTest, ReadFileContentIsBounded) {
    TempDir dir;
    struct Case {
        std::string path;
        CFileUtil::ReadResult result;
        std::string bytes;
    };
    // The cap passed below is 10 bytes, so ten bytes read Ok while eleven bytes and a sparse 1 <<
    // 30 byte file are both TooLarge. An empty file is Ok and replaces "kept" with "", so success
    // overwrites rather than appends. Every failure leaves "kept". /dev/zero and /dev/null are
    // NotRegular, so openable non-files are refused too.
    const Case cases[] = {
        {dir.Write("ten.txt", "0123456789"), CFileUtil::ReadResult::Ok, "0123456789"},
        {dir.Write("empty.txt", ""), CFileUtil::ReadResult::Ok, ""},
        {dir.Write("eleven.txt", "0123456789a"), CFileUtil::ReadResult::TooLarge, "kept"},
        {dir.Sized("sparse.txt", 1u << 30), CFileUtil::ReadResult::TooLarge, "kept"},
        {dir.File("missing.txt"), CFileUtil::ReadResult::CannotOpen, "kept"},
        {dir.Str(), CFileUtil::ReadResult::NotRegular, "kept"},
        {dir.Fifo("fifo"), CFileUtil::ReadResult::NotRegular, "kept"},
        {"/dev/zero", CFileUtil::ReadResult::NotRegular, "kept"},
        {"/dev/null", CFileUtil::ReadResult::NotRegular, "kept"},
    };
    for (const Case& c : cases) {
        std::string bytes = "kept";
        EXPECT_EQ(CFileUtil::ReadFileContent(c.path, bytes, 10), c.result) << c.path;
        EXPECT_EQ(bytes, c.bytes) << c.path;
    }
}

TEST(CFileUtilContentTest, CreateTextFileWritesTheTextAndOneLineFeed) {
    TempDir dir;
    // The file starts at 500 bytes, so the shorter text only matches if the old tail is truncated;
    // exactly one LF is added after the text.
    const std::string path = dir.Write("note.txt", std::string(500, 'o'));
    EXPECT_EQ(CFileUtil::CreateTextFile(path, "first\nsecond"), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\nsecond\n");

    // An empty text still gives a one-byte file, and a missing parent folder or a folder as the
    // path returns -1.
    EXPECT_EQ(CFileUtil::CreateTextFile(dir.File("new.txt"), ""), 0);
    EXPECT_EQ(fs::file_size(dir.File("new.txt")), 1u);
    EXPECT_EQ(CFileUtil::CreateTextFile(dir.File("missing/new.txt"), "x"), -1);
    EXPECT_EQ(CFileUtil::CreateTextFile(dir.Str(), "x"), -1);
}

TEST(CFileUtilContentTest, AWriteNeverReplacesWhatIsNotARegularFile) {
    TempDir dir;
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The second check catches a write that fails yet puts a plain file under the FIFO's name.
    EXPECT_NE(CFileUtil::WriteFileContent(pipe, "x"), 0);
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced by a plain file";
}
