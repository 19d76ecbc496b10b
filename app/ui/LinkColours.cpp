/*
 * Takes link colours from the palette and pushes them toward black or white until they meet the
 * contrast ratio for body text. Contrast is measured by relative luminance, with the sRGB channel
 * curve.
 */
#include "ui/LinkColours.h"

#include <algorithm>
#include <cmath>

namespace {

// Body text needs 4.5:1 to be read comfortably.
constexpr double kReadableContrast = 4.5;
constexpr QRgb kBuiltInVisited = qRgb(255, 0, 255);
constexpr QRgb kClassicVisited = qRgb(128, 0, 128);

double Luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The colour, mixed step by step toward white on a dark background (toward black on a light
// one) until it can be read there.
QColor Readable(QColor colour, const QColor& background) {
    // A background of luminance below 0.5 counts as dark, so the link is lightened; otherwise it
    // is darkened.
    const bool dark = Luminance(background) < 0.5;
    const QColor target = dark ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 0; step < 10 && LinkColours::Contrast(colour, background) < kReadableContrast;
         ++step) {
        // Each step moves a quarter of the way, so a red of 0 mixed toward white becomes 0 + 255/4
        // = 63. At most ten steps run, so the colour returned may still fall short of 4.5:1.
        const auto mix = [](int from, int to) { return from + (to - from) / 4; };
        colour = QColor(mix(colour.red(), target.red()), mix(colour.green(), target.green()),
                        mix(colour.blue(), target.blue()));
    }
    return colour;
}

}  // namespace

QColor LinkColours::Link(const QPalette& palette, QPalette::ColorRole background) {
    return Readable(palette.color(QPalette::Link), palette.color(background));
}

QColor LinkColours::Visited(const QPalette& palette, QPalette::ColorRole background) {
    QColor visited = palette.color(QPalette::LinkVisited);
    if (visited.rgb() == kBuiltInVisited) {
        visited = QColor(kClassicVisited);
    }
    return Readable(visited, palette.color(background));
}

double LinkColours::Contrast(const QColor& first, const QColor& second) {
    const double a = Luminance(first) + 0.05;
    const double b = Luminance(second) + 0.05;
    // Adding 0.05 to each luminance keeps the ratio finite for black: white on black is 1.05 /
    // 0.05 = 21.
    return std::max(a, b) / std::min(a, b);
}
