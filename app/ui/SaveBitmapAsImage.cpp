#include "ui/SaveBitmapAsImage.h"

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
    QImageWriter writer(QString::fromStdString(path), format);
    return writer.write(image) ? 0 : kImageSaveFailed;
}
