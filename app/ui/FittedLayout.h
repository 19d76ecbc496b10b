#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <map>
#include <set>
#include <utility>
#include <vector>

struct DialogLayout;
struct ItemLayout;
class QFont;
class QScrollArea;
class QWidget;

// Puts the layout's controls in a window that fits the user's font, screen and language. The
// layout's pixels are design units, drawn for the design font (kDesignFont at kDesignPixels,
// 9 pt on a 96-dpi screen); the window scales them by the user's font against it, and further
// where a caption in the user's language needs more room than its place gives, so no caption
// is cut. The window can be made larger: extra width and height go to the controls that cross
// the layout's stretch lines (the fields, the queue, the link list). A collapsible control the
// window hides (the queue while it is empty) gives its rows back. A window lower than the layout
// (a small screen, a large font) first takes height from the controls that have a least height
// (the link list, the queue); below that least size the controls keep their places and the
// window scrolls, so every control stays whole and can be reached.
class FittedLayout : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kDesignFont = "Sans Serif";
    static constexpr int kDesignPixels = 12;

    struct Scale {
        double x = 1.0;
        double y = 1.0;
    };

    // The controls by id, as the layout names its items; they move into the window's scrolled
    // area. The layout follows the window's size from now on.
    FittedLayout(QWidget* window, const DialogLayout& dialog, std::map<int, QWidget*> controls);

    // The user's font against the design font: how much larger its lines are (never below 1).
    static double FontScale(const QFont& font);
    // A control drawn in a font of fixed pixels (the Convert button, the home link) gets it
    // larger by the font scale of the window's font.
    static void ScaleFixedFont(QWidget* control, const QFont& windowFont);
    // The room a control needs for its caption, or an empty size for one without (fields,
    // lists, lines that elide their text themselves).
    static QSize Need(const QWidget* control);

    // Measures every caption, sets the scale, the window's least size (never more than its
    // screen holds) and its size.
    void Fit();
    // Places every control with a visible item for the window's present size.
    void Place();
    // Closes up or opens the rows of a collapsible control, and gives the window its new least
    // size, keeping the extra room the user gave it.
    void SetCollapsed(int controlId, bool collapsed);

    // Places a control where the layout's item of another control goes (an offer that takes
    // the place of another).
    void PlaceLike(int controlId, int itemControlId);

    Scale GetScale() const { return m_scale; }
    // The layout's size at the present scale: the size the window opens with.
    QSize GetBaseSize() const;
    // The least inside size at which every control is whole and in its place: the base size
    // with the controls that have a least height at that height. Smaller, the window scrolls.
    QSize GetLeastSize() const;
    // The layout's size in design units, without the rows of collapsed controls.
    QSize GetDesignSize() const;
    // Where an item goes for a window of this inside size (at least the least size).
    QRect PlaceItem(const ItemLayout& item, QSize windowSize) const;
    // The scrolled area that holds the controls.
    QScrollArea* GetScrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows [top, bottom) of design units that collapsed controls give back.
    std::map<int, std::pair<int, int>> CollapsedBands() const;
    // A design y with the collapsed rows above it taken out.
    double Closed(double y) const;
    // The open horizontal stretch lines, each with the design height the controls across it
    // can give up (0 when one of them has no least height, or none crosses it).
    std::vector<std::pair<int, double>> OpenLinesY() const;
    // The inside size the window's screen has room for, its frame taken off.
    QSize ScreenRoom() const;
    // The window's size, the scrolled area and the controls' places, after a resize or a fit.
    void Follow();

    QWidget* m_window;
    QScrollArea* m_scroll;
    QWidget* m_canvas;
    const DialogLayout& m_dialog;
    std::map<int, QWidget*> m_controls;
    std::set<int> m_collapsed;
    std::map<int, int> m_placedLike;
    Scale m_scale;
    bool m_placing = false;
    // Whether the window system's frame has been seen around the window.
    bool m_framed = false;
};
