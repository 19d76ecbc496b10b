#pragma once

#include <QFont>

// The window's own fonts, each asked for as "Arial" by name; fontconfig answers with a
// metric-compatible face where Arial itself is missing.
class FontFactory {
public:
    // A font as the window asks for it: sizes in pixels, a height of the character cell, a
    // width of 0 for the face's natural width, weights from 100 (thin) to 900 (black).
    struct Request {
        int height = 0;
        int width = 0;
        int weight = 400;
        bool underline = false;
    };

    static constexpr Request kHomeLink{14, 0, 700, true};
    static constexpr Request kMessage{15, 0, 400, false};
    static constexpr Request kConvertButton{16, 6, 700, false};

    static QFont Create(const Request& request);
};
