/*
 * Scales a dialog laid out in fixed pixels to the window's font and to the room its controls'
 * texts need, then spreads any difference in window size over the dialog's stretch lines. The
 * controls are moved onto a canvas inside a scroll area. Fit picks a scale for each axis and sizes
 * the window; Follow sizes the canvas to the window; Place gives each control the rect that
 * PlaceItem works out. A collapsed control closes its row, and Closed removes that band from every
 * y. m_scale, which every size and place uses, is set by Fit.
 */
#include "ui/FittedLayout.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "mvutil/CStringUtil.h"
#include "ui/DialogLayout.h"
#include "ui/StatusLabel.h"
#include "ui/TabOrder.h"

namespace {

// The space kept between a collapsible control and the row below it.
constexpr int kRowGap = 8;

int Rounded(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

FittedLayout::FittedLayout(QWidget* window, const DialogLayout& dialog,
                           std::map<int, QWidget*> controls)
    : QObject(window),
      m_window(window),
      m_scroll(new QScrollArea(window)),
      m_canvas(new QWidget),
      m_dialog(dialog),
      m_controls(std::move(controls)) {
    // The area only scrolls: it takes no Tab stop and draws no frame of its own.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_canvas);
    // setParent hides a shown widget, so each control's visibility is read before the move and
    // restored after it.
    for (auto& [id, control] : m_controls) {
        const bool shown = control->isVisibleTo(window);
        control->setParent(m_canvas);
        control->setVisible(shown);
    }
    m_scroll->setGeometry(window->rect());
    window->installEventFilter(this);
}

// Returns the height of the window's font over that of the design font at its design size, never
// below 1. Example: design height 13 and font height 16 give about 1.23.
double FittedLayout::FontScale(const QFont& font) {
    QFont design(QString::fromLatin1(kDesignFont));
    design.setPixelSize(kDesignPixels);
    const double designHeight = QFontMetricsF(design).height();
    const double height = QFontMetricsF(font).height();
    return designHeight > 0.0 ? std::max(1.0, height / designHeight) : 1.0;
}

void FittedLayout::ScaleFixedFont(QWidget* control, const QFont& windowFont) {
    QFont font = control->font();
    // Only fonts sized in pixels are scaled; other fonts are left as they are.
    if (font.pixelSize() > 0) {
        font.setPixelSize(Rounded(font.pixelSize() * FontScale(windowFont)));
        control->setFont(font);
    }
}

// Returns the least size a control's content needs, with 0 on a side that sets no need. Labels and
// buttons need their text's width, edits and combo boxes only a height, and an empty label or
// button needs nothing.
QSize FittedLayout::Need(const QWidget* control) {
    const QFontMetrics metrics = control->fontMetrics();
    const int line = metrics.height() + 4;
    // The status and facts lines wrap to two lines and elide the rest, which hovering shows.
    if (qobject_cast<const StatusLabel*>(control) != nullptr) {
        return {0, 2 * metrics.lineSpacing() + 2};
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty()) {
            return {};
        }
        return {label->sizeHint().width(), line};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        if (button->text().isEmpty()) {
            return {};
        }
        return {button->sizeHint().width(), line + 4};
    }
    if (qobject_cast<const QLineEdit*>(control) != nullptr ||
        qobject_cast<const QComboBox*>(control) != nullptr) {
        return {0, line + 4};
    }
    return {};
}

void FittedLayout::Fit() {
    const double font = FontScale(m_window->font());
    Scale scale{font, font};
    // Each axis takes the larger of the font ratio and the largest ratio any control needs. Items
    // that are missing, hidden or have no size are skipped.
    for (const auto& [id, control] : m_controls) {
        const ItemLayout* item = m_dialog.FindItem(std::to_string(id));
        if (item == nullptr || item->visible == 0 || item->width <= 0 || item->height <= 0) {
            continue;
        }
        const QSize need = Need(control);
        // One pixel more than measured, so rounding a place never takes the last pixel.
        if (need.width() > 0) {
            // Example: a need of 80 on an item 60 wide gives 81/60 = 1.35.
            scale.x = std::max(scale.x, (need.width() + 1.0) / item->width);
        }
        if (need.height() > 0) {
            scale.y = std::max(scale.y, (need.height() + 1.0) / item->height);
        }
    }
    m_scale = scale;
    // A screen smaller than the least size holds the window whole; the window scrolls instead.
    const QSize room = ScreenRoom();
    const QSize least = GetLeastSize().boundedTo(room);
    m_window->setMinimumSize(least);
    // The window opens at the base size, no larger than the screen allows and no smaller than the
    // least size.
    m_window->resize(GetBaseSize().boundedTo(room).expandedTo(least));
    Follow();
}

QSize FittedLayout::GetDesignSize() const {
    return {m_dialog.width, Rounded(Closed(m_dialog.height))};
}

QSize FittedLayout::GetBaseSize() const {
    return {Rounded(m_dialog.width * m_scale.x), Rounded(Closed(m_dialog.height) * m_scale.y)};
}

// Only the height can shrink: the least height is the base height less what all open lines can
// give, scaled, with the amount taken rounded down.
QSize FittedLayout::GetLeastSize() const {
    double give = 0.0;
    for (const auto& [line, room] : OpenLinesY()) {
        give += room;
    }
    const QSize base = GetBaseSize();
    return {base.width(), base.height() - static_cast<int>(std::floor(give * m_scale.y))};
}

// For each stretch line outside a closed row, returns how many design pixels it can give: the
// smallest slack among the controls it crosses, or 0 when it crosses none.
std::vector<std::pair<int, double>> FittedLayout::OpenLinesY() const {
    const auto bands = CollapsedBands();
    std::vector<std::pair<int, double>> lines;
    for (const int line : m_dialog.stretchY) {
        // Lines inside closed rows give no room.
        const bool closed = std::any_of(bands.begin(), bands.end(), [line](const auto& band) {
            return line >= band.second.first && line < band.second.second;
        });
        if (closed) {
            continue;
        }
        double give = std::numeric_limits<double>::max();
        bool crossed = false;
        for (const auto& [name, item] : m_dialog.items) {
            // A control crosses a line only when the line falls strictly inside it; one that
            // starts or ends on the line does not.
            if (item->visible == 0 || item->y >= line || item->y + item->height <= line) {
                continue;
            }
            const int id = CStringUtil::ToInt(name, 0);
            const auto control = m_controls.find(id);
            if (control == m_controls.end() || m_collapsed.count(id) != 0) {
                continue;
            }
            crossed = true;
            // A control without a least height cannot shrink, and a least height above the
            // control's height counts as its height. Example: heights 100 with least 40 and 80
            // with none give min(60, 0) = 0.
            const int least =
                item->leastHeight > 0 ? std::min(item->leastHeight, item->height) : item->height;
            give = std::min(give, static_cast<double>(item->height - least));
        }
        lines.emplace_back(line, crossed ? give : 0.0);
    }
    return lines;
}

std::map<int, std::pair<int, int>> FittedLayout::CollapsedBands() const {
    std::map<int, std::pair<int, int>> bands;
    for (const int id : m_collapsed) {
        const ItemLayout* item = m_dialog.FindItem(std::to_string(id));
        if (item != nullptr && item->collapse != 0) {
            // The band runs from the control's top to kRowGap below its bottom. A collapsed id
            // whose item has no collapse flag closes nothing.
            bands[id] = {item->y, item->y + item->height + kRowGap};
        }
    }
    return bands;
}

// Moves a design y up by the closed bands above it. Example: with the band 100 to 150 closed, 200
// becomes 150 and 120 becomes 100.
double FittedLayout::Closed(double y) const {
    double closed = y;
    for (const auto& [id, band] : CollapsedBands()) {
        if (y >= band.second) {
            closed -= band.second - band.first;
        } else if (y > band.first) {
            closed -= y - band.first;
        }
    }
    return closed;
}

QRect FittedLayout::PlaceItem(const ItemLayout& item, QSize windowSize) const {
    const QSize base = GetBaseSize();
    const std::vector<std::pair<int, double>> linesY = OpenLinesY();
    // Extra width is shared alike; extra height too, and height the window lacks is taken from
    // the lines in proportion to what their controls can give, never more.
    const double shareX = m_dialog.stretchX.empty()
                              ? 0.0
                              : std::max(0, windowSize.width() - base.width()) /
                                    static_cast<double>(m_dialog.stretchX.size());
    std::vector<double> extraY;
    const int extraHeight = windowSize.height() - base.height();
    double give = 0.0;
    for (const auto& [line, room] : linesY) {
        give += room;
    }
    for (const auto& [line, room] : linesY) {
        // With room to spare, every open line gets the same share, even a line that can give
        // nothing.
        if (extraHeight >= 0) {
            extraY.push_back(extraHeight / static_cast<double>(linesY.size()));
        } else {
            // When height is short, the lack in design pixels, capped at what all lines can give,
            // is shared by each line's room and scaled back. Example: 30 pixels short at scale 1.5
            // is 20; rooms of 30 and 10 get -22.5 and -7.5.
            const double lacking = std::min(-extraHeight / m_scale.y, give);
            extraY.push_back(give > 0.0 ? -lacking * room / give * m_scale.y : 0.0);
        }
    }
    // The extra room of the lines at or before a start, and before an end.
    const auto beforeX = [&](int at, bool inclusive) {
        return shareX * static_cast<double>(std::count_if(
                            m_dialog.stretchX.begin(), m_dialog.stretchX.end(),
                            [&](int line) { return inclusive ? line <= at : line < at; }));
    };
    const auto beforeY = [&](int at, bool inclusive) {
        double extra = 0.0;
        for (std::size_t i = 0; i < linesY.size(); ++i) {
            if (inclusive ? linesY[i].first <= at : linesY[i].first < at) {
                extra += extraY[i];
            }
        }
        return extra;
    };
    const int right = item.x + item.width;
    const int bottom = item.y + item.height;
    const double left = item.x * m_scale.x + beforeX(item.x, true);
    const double leftEnd = right * m_scale.x + beforeX(right, false);
    const double top = Closed(item.y) * m_scale.y + beforeY(item.y, true);
    const double topEnd = Closed(bottom) * m_scale.y + beforeY(bottom, false);
    // Each edge is rounded on its own, so controls that share an edge in the design still meet.
    return {Rounded(left), Rounded(top), Rounded(leftEnd) - Rounded(left),
            Rounded(topEnd) - Rounded(top)};
}

void FittedLayout::PlaceLike(int controlId, int itemControlId) {
    m_placedLike[controlId] = itemControlId;
    Place();
}

void FittedLayout::Place() {
    // While this is set, the event filter does not call Follow for window resizes that arrive as
    // controls move.
    m_placing = true;
    for (const auto& [id, control] : m_controls) {
        const auto like = m_placedLike.find(id);
        const int itemId = like == m_placedLike.end() ? id : like->second;
        const ItemLayout* item = m_dialog.FindItem(std::to_string(itemId));
        if (item == nullptr || item->visible == 0) {
            continue;
        }
        // Places against the canvas, which is larger than the window when the window scrolls.
        control->setGeometry(PlaceItem(*item, m_canvas->size()));
    }
    m_placing = false;
}

// Example: a window of 800x400 with least size 700x500 and bar width 15 shows the vertical bar,
// makes the canvas 785x500, and shows no horizontal bar.
void FittedLayout::Follow() {
    const QSize least = GetLeastSize();
    QSize canvas = m_window->size().expandedTo(least);
    // A scroll bar for one side takes its room from the other.
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    if (m_window->height() < least.height()) {
        canvas.setWidth(std::max(least.width(), m_window->width() - bar));
    }
    if (m_window->width() < least.width()) {
        canvas.setHeight(std::max(least.height(), m_window->height() - bar));
    }
    // Scroll bars only where the window is smaller than its least size; elsewhere a bar would
    // take the room that makes the other one needed.
    m_scroll->setHorizontalScrollBarPolicy(
        m_window->width() < least.width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(
        m_window->height() < least.height() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(m_window->rect());
    m_canvas->resize(canvas);
    Place();
}

void FittedLayout::SetCollapsed(int controlId, bool collapsed) {
    if ((m_collapsed.count(controlId) != 0) == collapsed) {
        return;
    }
    // The room the user added beyond the base size is kept across the change. Example: a window
    // 700 high over a base of 600, after collapsing a 50-pixel band at scale 1, becomes 650 high.
    const QSize extra = m_window->size() - GetBaseSize();
    if (collapsed) {
        m_collapsed.insert(controlId);
    } else {
        m_collapsed.erase(controlId);
    }
    const QSize room = ScreenRoom();
    const QSize least = GetLeastSize().boundedTo(room);
    m_window->setMinimumSize(least);
    m_window->resize((GetBaseSize() + extra).boundedTo(room).expandedTo(least));
    Follow();
    // Rows that open or close move the controls below them: Tab follows the screen again.
    TabOrder::FollowScreen(m_controls);
}

// Returns the largest client size that fits the screen's available area together with the window
// frame, or an unbounded size when the window has no screen.
QSize FittedLayout::ScreenRoom() const {
    const QScreen* screen = m_window->screen();
    if (screen == nullptr) {
        return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    }
    return screen->availableGeometry().size() -
           (m_window->frameGeometry().size() - m_window->size());
}

bool FittedLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) {
        return false;
    }
    const QEvent::Type type = event->type();
    // The window system's frame is known only once the window is decorated; then, once, the
    // window is kept inside its screen with the frame.
    if (!m_framed && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) &&
        m_window->frameGeometry().size() != m_window->size()) {
        m_framed = true;
        const QSize room = ScreenRoom();
        m_window->setMinimumSize(GetLeastSize().boundedTo(room));
        const QSize bounded = m_window->size().boundedTo(room).expandedTo(m_window->minimumSize());
        if (bounded != m_window->size()) {
            m_window->resize(bounded);
        }
    }
    // Each window resize, except those that arrive during Place, sizes the canvas and places the
    // controls again.
    if (type == QEvent::Resize && !m_placing) {
        Follow();
    }
    return false;
}
