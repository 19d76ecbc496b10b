#pragma once

#include <QColor>
#include <QPalette>

// The colours links are drawn in: the palette's link and visited-link colours, so a theme's
// own choice wins, kept readable on the palette's background. The toolkit's built-in visited
// colour (magenta) gives way to the classic purple.
class LinkColours {
public:
    // Readable on the background of the given role: the list's base, or the window itself.
    static QColor Link(const QPalette& palette, QPalette::ColorRole background = QPalette::Base);
    static QColor Visited(const QPalette& palette, QPalette::ColorRole background = QPalette::Base);
    // The contrast ratio of two colours by their relative luminance, 1 (none) to 21.
    static double Contrast(const QColor& first, const QColor& second);
};
