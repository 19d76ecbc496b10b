/*
 * Checks CEncodeProxy, which writes a copy of a file with its payload XOR-masked and a five-byte
 * keyed trailer after it, and decodes such a file back to text. The tests pin the byte layout, the
 * result codes and their texts, how Decode refuses files it cannot read while leaving the caller's
 * text untouched, and how Encode replaces its destination whole or leaves it alone on failure.
 * Each test works in its own TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "mvutil/CEncodeProxy.h"
#include "support/ResultFamily.h"
#include "support/TempDir.h"

namespace {

// Reads raw bytes so the scrambled layout can be compared byte by byte.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when the permission bits stop this process writing a read-only file (not so for root).
bool PermissionsBindUs(const TempDir& dir) {
    // After the probe is made owner-read only, an account that can still open it for appending, as
    // root can, would make the read-only destination test meaningless.
    const std::string probe = dir.Write("probe", "x");
    std::filesystem::permissions(probe, std::filesystem::perms::owner_read);
    return !std::ofstream(probe, std::ios::app).is_open();
}

}  // namespace

TEST(CEncodeProxyTest, ResultsKeepTheirValuesAndTexts) {
    using R = CEncodeProxy::Result;
    // Pins each result to its number and hands Describe to the shared checker for their texts.
    ExpectResultFamily<R>({{R::Ok, 0},
                           {R::CannotOpenSource, -1},
                           {R::CannotWriteDestination, -2},
                           {R::TooShort, -3},
                           {R::BadTrailer, -4},
                           {R::NotRegularFile, -5},
                           {R::TooLarge, -6}},
                          CEncodeProxy::Describe);
}

TEST(CEncodeProxyTest, RoundTripKeepsEveryByteAndAddsFiveBytes) {
    TempDir dir;
    std::string plain = "<?xml version=\"1.0\"?>\r\n<root title=\"Vidéo €\">\n";
    // Every byte value from 1 to 255 follows the CRLF and UTF-8 text; 0 is left out because
    // decoded text ends at the first NUL.
    for (int b = 1; b < 256; ++b) {
        plain.push_back(static_cast<char>(b));
    }
    const std::string source = dir.Write("plain.xml", plain);
    const std::string scrambled = dir.File("plain.cf");

    CEncodeProxy proxy;
    ASSERT_EQ(proxy.Encode(source, scrambled), CEncodeProxy::Result::Ok);
    EXPECT_EQ(std::filesystem::file_size(scrambled), plain.size() + 5);
    // The first N bytes differ from the plain text, so the payload is not stored as it is.
    EXPECT_NE(ReadBytes(scrambled).substr(0, plain.size()), plain);

    std::string text;
    ASSERT_EQ(proxy.Decode(scrambled, text), CEncodeProxy::Result::Ok);
    EXPECT_EQ(text, plain);
    // One object runs any number of calls.
    ASSERT_EQ(proxy.Decode(scrambled, text), CEncodeProxy::Result::Ok);
    // A copy of the used proxy decodes the same file too.
    EXPECT_EQ(CEncodeProxy(proxy).Decode(scrambled, text), CEncodeProxy::Result::Ok);
}

TEST(CEncodeProxyTest, LayoutIsOneMaskOverThePayloadThenTheKeyedMarker) {
    TempDir dir;
    const std::string plain = "aXaaXa";
    const std::string scrambled = dir.File("s.cf");
    ASSERT_EQ(CEncodeProxy().Encode(dir.Write("p", plain), scrambled), CEncodeProxy::Result::Ok);
    const std::string bytes = ReadBytes(scrambled);
    ASSERT_EQ(bytes.size(), plain.size() + 5);

    // The trailer is "surn" and NUL, each XORed with the key byte K.
    const char key = bytes[plain.size() + 4];
    EXPECT_EQ(bytes.substr(plain.size(), 4),
              std::string({static_cast<char>('s' ^ key), static_cast<char>('u' ^ key),
                           static_cast<char>('r' ^ key), static_cast<char>('n' ^ key)}));
    // Every payload byte is XORed with (N mod 256) XOR K, whatever its position.
    const char mask = static_cast<char>(plain.size() ^ static_cast<unsigned char>(key));
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(bytes[i], static_cast<char>(plain[i] ^ mask)) << i;
    }
    // Worked example: "aXaaXa" has N = 6, so each byte becomes its plain value XOR (6 XOR K); the
    // two a bytes at 0 and 2, and the X bytes at 1 and 4, therefore scramble alike.
    EXPECT_EQ(bytes[0], bytes[2]);
    EXPECT_EQ(bytes[1], bytes[4]);
}

TEST(CEncodeProxyTest, EmptyFileAndBareTrailer) {
    TempDir dir;
    const std::string scrambled = dir.File("empty.cf");
    ASSERT_EQ(CEncodeProxy().Encode(dir.Write("empty", ""), scrambled), CEncodeProxy::Result::Ok);
    // An empty source still gets the five-byte trailer, and decoding it sets the text to empty
    // rather than leaving the old content.
    EXPECT_EQ(std::filesystem::file_size(scrambled), 5u);

    std::string text = "previous";
    EXPECT_EQ(CEncodeProxy().Decode(scrambled, text), CEncodeProxy::Result::Ok);
    EXPECT_EQ(text, "");
}

TEST(CEncodeProxyTest, TextEndsAtTheFirstNul) {
    TempDir dir;
    const std::string scrambled = dir.File("nul.cf");
    // Nine bytes with a NUL at index 4 encode whole, but decoding stops there and yields "head".
    ASSERT_EQ(CEncodeProxy().Encode(dir.Write("nul", std::string("head\0tail", 9)), scrambled),
              CEncodeProxy::Result::Ok);
    std::string text;
    EXPECT_EQ(CEncodeProxy().Decode(scrambled, text), CEncodeProxy::Result::Ok);
    EXPECT_EQ(text, "head");
}

TEST(CEncodeProxyTest, ScramblesInPlaceAndReplacesWholeFiles) {
    TempDir dir;
    const std::string path = dir.Write("catalogue", "<root/>");
    // Source and destination are one path, and the file grows from 7 to 12 bytes.
    ASSERT_EQ(CEncodeProxy().Encode(path, path), CEncodeProxy::Result::Ok);
    EXPECT_EQ(std::filesystem::file_size(path), 7u + 5u);
    std::string text;
    ASSERT_EQ(CEncodeProxy().Decode(path, text), CEncodeProxy::Result::Ok);
    EXPECT_EQ(text, "<root/>");

    // A longer file at the destination is replaced, not overwritten at its start; a link
    // stays a link to the rewritten file.
    const std::string target = dir.Write("target", std::string(1000, 'z'));
    const std::string link = dir.File("link");
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(CEncodeProxy().Encode(dir.Write("short", "ab"), link), CEncodeProxy::Result::Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Seven bytes instead of 1000 show the old tail is gone.
    EXPECT_EQ(std::filesystem::file_size(target), 2u + 5u);
    ASSERT_EQ(CEncodeProxy().Decode(link, text), CEncodeProxy::Result::Ok);
    EXPECT_EQ(text, "ab");
    // The four entries are catalogue, target, link and short.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              4)
        << "no temporary file is left behind";
}

TEST(CEncodeProxyTest, ReadOnlyScrambledFileIsReadable) {
    TempDir dir;
    const std::string scrambled = dir.File("ro.cf");
    ASSERT_EQ(CEncodeProxy().Encode(dir.Write("p", "<profiles/>"), scrambled),
              CEncodeProxy::Result::Ok);
    // Decoding needs only read access.
    std::filesystem::permissions(scrambled, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
    std::string text;
    EXPECT_EQ(CEncodeProxy().Decode(scrambled, text), CEncodeProxy::Result::Ok);
    EXPECT_EQ(text, "<profiles/>");
}

TEST(CEncodeProxyTest, DecodeRejectsWhatItCannotReadAndKeepsTheText) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
    struct Case {
        const char* name;
        std::string path;
        CEncodeProxy::Result expected;
    };
    // Sizes below the five-byte trailer give TooShort, a right size with a wrong trailer gives
    // BadTrailer, and anything but a regular file is refused as such; a read that waited on the
    // FIFO for a writer would hang this test.
    const Case cases[] = {
        {"missing file", dir.File("missing.cf"), CEncodeProxy::Result::CannotOpenSource},
        {"directory", dir.File("folder"), CEncodeProxy::Result::NotRegularFile},
        {"endless device", "/dev/zero", CEncodeProxy::Result::NotRegularFile},
        {"FIFO without a writer", dir.Fifo("pipe.cf"), CEncodeProxy::Result::NotRegularFile},
        {"oversize", dir.Sized("huge.cf", CEncodeProxy::kMaxFileSize + 1),
         CEncodeProxy::Result::TooLarge},
        {"empty file", dir.Write("empty.cf", ""), CEncodeProxy::Result::TooShort},
        {"four bytes", dir.Write("four.cf", "surn"), CEncodeProxy::Result::TooShort},
        {"plain text", dir.Write("plain.cf", "<root>plain</root>"),
         CEncodeProxy::Result::BadTrailer},
    };
    for (const Case& c : cases) {
        std::string text = "kept";
        EXPECT_EQ(CEncodeProxy().Decode(c.path, text), c.expected) << c.name;
        EXPECT_EQ(text, "kept") << c.name;
    }
}

TEST(CEncodeProxyTest, EncodeFailuresLeaveTheDestinationAlone) {
    TempDir dir;
    const std::string source = dir.Write("p", "data");
    // A missing source fails before the destination is created.
    EXPECT_EQ(CEncodeProxy().Encode(dir.File("missing"), dir.File("out")),
              CEncodeProxy::Result::CannotOpenSource);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    // A destination whose folder is missing, or which is itself a folder, cannot be written.
    EXPECT_EQ(CEncodeProxy().Encode(source, dir.File("no/such/folder/out")),
              CEncodeProxy::Result::CannotWriteDestination);
    EXPECT_EQ(CEncodeProxy().Encode(source, dir.Str()),
              CEncodeProxy::Result::CannotWriteDestination);
}

TEST(CEncodeProxyTest, ReadOnlyDestinationIsNotReplaced) {
    TempDir dir;
    const std::string source = dir.Write("p", "data");
    if (!PermissionsBindUs(dir)) {
        GTEST_SKIP() << "running with permission to write read-only files";
    }
    const std::string locked = dir.Write("locked", "old");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    // The locked file keeps its old content, so Encode does not replace a destination it may not
    // write.
    EXPECT_EQ(CEncodeProxy().Encode(source, locked), CEncodeProxy::Result::CannotWriteDestination);
    EXPECT_EQ(ReadBytes(locked), "old");
}
