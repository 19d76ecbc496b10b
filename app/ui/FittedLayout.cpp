#include "ui/FittedLayout.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>

#include "ui/DialogLayout.h"
#include "ui/StatusLabel.h"

namespace {

// The space kept between a collapsible control and the row below it.
constexpr int kRowGap = 8;

int Rounded(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

FittedLayout::FittedLayout(QWidget* window, const DialogLayout& dialog,
                           std::map<int, QWidget*> controls)
    : QObject(window), m_window(window), m_dialog(dialog), m_controls(std::move(controls)) {
    window->installEventFilter(this);
}

double FittedLayout::FontScale(const QFont& font) {
    QFont design(QString::fromLatin1(kDesignFont));
    design.setPixelSize(kDesignPixels);
    const double designHeight = QFontMetricsF(design).height();
    const double height = QFontMetricsF(font).height();
    return designHeight > 0.0 ? std::max(1.0, height / designHeight) : 1.0;
}

void FittedLayout::ScaleFixedFont(QWidget* control, const QFont& windowFont) {
    QFont font = control->font();
    if (font.pixelSize() > 0) {
        font.setPixelSize(Rounded(font.pixelSize() * FontScale(windowFont)));
        control->setFont(font);
    }
}

QSize FittedLayout::Need(const QWidget* control) {
    const QFontMetrics metrics = control->fontMetrics();
    const int line = metrics.height() + 4;
    // Lines that elide themselves show what fits, and say the rest on hovering.
    if (qobject_cast<const StatusLabel*>(control) != nullptr) {
        return {0, line};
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
    for (const auto& [id, control] : m_controls) {
        const ItemLayout* item = m_dialog.FindItem(std::to_string(id));
        if (item == nullptr || item->visible == 0 || item->width <= 0 || item->height <= 0) {
            continue;
        }
        const QSize need = Need(control);
        // One pixel more than measured, so rounding a place never takes the last pixel.
        if (need.width() > 0) {
            scale.x = std::max(scale.x, (need.width() + 1.0) / item->width);
        }
        if (need.height() > 0) {
            scale.y = std::max(scale.y, (need.height() + 1.0) / item->height);
        }
    }
    m_scale = scale;
    const QSize base = GetBaseSize();
    m_window->setMinimumSize(base);
    m_window->resize(base);
    Place();
}

QSize FittedLayout::GetDesignSize() const {
    return {m_dialog.width, Rounded(Closed(m_dialog.height))};
}

QSize FittedLayout::GetBaseSize() const {
    return {Rounded(m_dialog.width * m_scale.x), Rounded(Closed(m_dialog.height) * m_scale.y)};
}

std::map<int, std::pair<int, int>> FittedLayout::CollapsedBands() const {
    std::map<int, std::pair<int, int>> bands;
    for (const int id : m_collapsed) {
        const ItemLayout* item = m_dialog.FindItem(std::to_string(id));
        if (item != nullptr && item->collapse != 0) {
            bands[id] = {item->y, item->y + item->height + kRowGap};
        }
    }
    return bands;
}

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
    const auto bands = CollapsedBands();
    // Lines inside closed rows give no room.
    std::vector<int> linesY;
    for (const int line : m_dialog.stretchY) {
        const bool closed = std::any_of(bands.begin(), bands.end(), [line](const auto& band) {
            return line >= band.second.first && line < band.second.second;
        });
        if (!closed) {
            linesY.push_back(line);
        }
    }
    const auto share = [](int extra, std::size_t lines) {
        return lines == 0 ? 0.0 : std::max(0, extra) / static_cast<double>(lines);
    };
    const double shareX = share(windowSize.width() - base.width(), m_dialog.stretchX.size());
    const double shareY = share(windowSize.height() - base.height(), linesY.size());
    // How many lines lie at or before a start, and before an end.
    const auto before = [](const std::vector<int>& lines, int at, bool inclusive) {
        return static_cast<double>(std::count_if(lines.begin(), lines.end(), [&](int line) {
            return inclusive ? line <= at : line < at;
        }));
    };
    const int right = item.x + item.width;
    const int bottom = item.y + item.height;
    const double left = item.x * m_scale.x + shareX * before(m_dialog.stretchX, item.x, true);
    const double leftEnd = right * m_scale.x + shareX * before(m_dialog.stretchX, right, false);
    const double top = Closed(item.y) * m_scale.y + shareY * before(linesY, item.y, true);
    const double topEnd = Closed(bottom) * m_scale.y + shareY * before(linesY, bottom, false);
    return {Rounded(left), Rounded(top), Rounded(leftEnd) - Rounded(left),
            Rounded(topEnd) - Rounded(top)};
}

void FittedLayout::PlaceLike(int controlId, int itemControlId) {
    m_placedLike[controlId] = itemControlId;
    Place();
}

void FittedLayout::Place() {
    m_placing = true;
    for (const auto& [id, control] : m_controls) {
        const auto like = m_placedLike.find(id);
        const int itemId = like == m_placedLike.end() ? id : like->second;
        const ItemLayout* item = m_dialog.FindItem(std::to_string(itemId));
        if (item == nullptr || item->visible == 0) {
            continue;
        }
        control->setGeometry(PlaceItem(*item, m_window->size()));
    }
    m_placing = false;
}

void FittedLayout::SetCollapsed(int controlId, bool collapsed) {
    if ((m_collapsed.count(controlId) != 0) == collapsed) {
        return;
    }
    const QSize extra = m_window->size() - GetBaseSize();
    if (collapsed) {
        m_collapsed.insert(controlId);
    } else {
        m_collapsed.erase(controlId);
    }
    const QSize base = GetBaseSize();
    m_window->setMinimumSize(base);
    m_window->resize(base + extra.expandedTo(QSize(0, 0)));
    Place();
}

bool FittedLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize && !m_placing) {
        Place();
    }
    return false;
}
