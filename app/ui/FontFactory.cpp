#include "ui/FontFactory.h"

#include <QFontMetrics>
#include <algorithm>

QFont FontFactory::Create(const Spec& spec) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Qt sizes the em square; the height asked for is the whole cell, ascent plus descent.
    const int height = std::max(1, spec.height);
    font.setPixelSize(height);
    const int cell = QFontMetrics(font).height();
    if (cell > height) {
        font.setPixelSize(std::max(1, (height * height + cell / 2) / cell));
    }
    font.setWeight(QFont::Weight(std::clamp(spec.weight, 1, 1000)));
    font.setUnderline(spec.underline);
    if (spec.width > 0) {
        // A fixed average character width: stretch the face from its natural width.
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0) {
            font.setStretch(std::clamp(100 * spec.width / natural, 1, 4000));
        }
    }
    return font;
}
