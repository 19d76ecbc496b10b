#include "ui/SaveBitmapAsImage.h"

#include <QBuffer>
#include <QImageWriter>

#include "mvutil/CFileUtil.h"
#include "mvutil/CStringUtil.h"

namespace {

// The writer's format name for the extension, or empty when no writer lists it.
QByteArray FindWriterFormat(const std::string& extension) {
    if (extension.empty()) {
        return {};
    }
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        if (CStringUtil::EqualsIgnoreCase(format.toStdString(), extension)) {
            return format;
        }
    }
    return {};
}

}  // namespace

int SaveBitmapAsImage(const QImage& image, const std::string& path) {
    const QByteArray format = FindWriterFormat(CFileUtil::GetFileExtension(path));
    if (format.isEmpty()) {
        return kImageNoWriter;
    }
    if (image.isNull()) {
        return kImageEmpty;
    }
    // Encoded in memory and then replaced whole, so a reader (or a second window saving the same
    // picture) never meets a half-written file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        return kImageSaveFailed;
    }
    return CFileUtil::WriteFileContent(path, bytes.toStdString()) == 0 ? 0 : kImageSaveFailed;
}
