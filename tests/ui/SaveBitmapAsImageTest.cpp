/*
 * Checks that SaveBitmapAsImage picks its writer from the file's extension whatever its case, and
 * that it answers kImageNoWriter without creating a file when the extension is unknown or absent.
 * It also checks for kImageSaveFailed when the folder is missing and kImageEmpty for a null image.
 * Each written file is reopened with the format taken from its bytes.
 */
#include <gtest/gtest.h>

#include <QImageReader>
#include <filesystem>

#include "support/TempDir.h"
#include "ui/SaveBitmapAsImage.h"

namespace {

QImage TestImage() {
    // Filled with one colour except for a yellow top-left pixel.
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    image.setPixelColor(0, 0, Qt::yellow);
    return image;
}

}  // namespace

TEST(SaveBitmapAsImageTest, ExtensionChoosesTheWriterIgnoringCase) {
    TempDir dir;
    for (const auto& [name, format] : {std::pair{"shot.png", "png"}, std::pair{"SHOT.BMP", "bmp"},
                                       std::pair{"shot.Jpg", "jpeg"}}) {
        const std::string path = dir.File(name);
        ASSERT_EQ(SaveBitmapAsImage(TestImage(), path), 0) << name;
        QImageReader reader(QString::fromStdString(path));
        // Taking the format from the content rather than the suffix means "SHOT.BMP" passes only
        // if BMP data was really written; "jpeg" is Qt's format name for ".Jpg".
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), format) << name;
        const QImage read = reader.read();
        EXPECT_EQ(read.size(), QSize(32, 24)) << name;
    }
}

TEST(SaveBitmapAsImageTest, UnknownOrMissingExtensionFailsAndWritesNothing) {
    TempDir dir;
    // "shot." has an empty extension and "png" has no dot at all, so neither may count as PNG.
    for (const char* name : {"shot.xyz", "shot", "shot.", "png"}) {
        const std::string path = dir.File(name);
        EXPECT_EQ(SaveBitmapAsImage(TestImage(), path), kImageNoWriter) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
    }
}

TEST(SaveBitmapAsImageTest, UnwritableFolderOrEmptyImageFails) {
    TempDir dir;
    // The parent folder "missing" is never created, so the writer is chosen but the write fails.
    EXPECT_EQ(SaveBitmapAsImage(TestImage(), dir.File("missing/shot.png")), kImageSaveFailed);
    EXPECT_EQ(SaveBitmapAsImage(QImage(), dir.File("shot.png")), kImageEmpty);
    EXPECT_FALSE(std::filesystem::exists(dir.File("shot.png")));
}
