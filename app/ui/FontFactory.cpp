#include "ui/FontFactory.h"

#include <QFontMetrics>
#include <algorithm>

QFont FontFactory::Create(const Request& request) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Weight(std::clamp(request.weight, 1, 1000)));
    font.setUnderline(request.underline);
    // Qt sizes the em square; the height asked for is the whole cell, ascent plus descent,
    // so the em shrinks until the cell fits.
    const int height = std::max(1, request.height);
    int pixels = height;
    font.setPixelSize(pixels);
    for (int cell = QFontMetrics(font).height(); cell > height && pixels > 1;
         cell = QFontMetrics(font).height()) {
        pixels = std::min(pixels - 1, std::max(1, height * pixels / cell));
        font.setPixelSize(pixels);
    }
    if (request.width > 0) {
        // A fixed average character width: stretch the face from its natural width.
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0) {
            font.setStretch(std::clamp(100 * request.width / natural, 1, 4000));
        }
    }
    return font;
}
