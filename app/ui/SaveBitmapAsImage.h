#pragma once

#include <QImage>
#include <string>

// Results of SaveBitmapAsImage besides 0 (saved).
constexpr int kImageNoWriter = -1;    // no image writer knows the path's extension
constexpr int kImageSaveFailed = -2;  // the writer could not write the file
constexpr int kImageEmpty = -3;       // nothing to save

// Writes the image to path in the format its extension names. The writers are asked in the
// order Qt lists them and the first whose format name equals the extension, ignoring case,
// writes; with no such writer nothing is written.
int SaveBitmapAsImage(const QImage& image, const std::string& path);
