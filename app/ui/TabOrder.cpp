#include "ui/TabOrder.h"

#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// One place on the screen the Tab key stops at: a control with the controls inside it that take
// Tab (the list of sources with its buttons), in their own reading order.
struct Stop {
    QRect place;
    std::vector<QWidget*> widgets;
};

bool TakesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// A widget that hands its focus on (a box's field to its box) is no stop of its own.
bool OwnStop(const QWidget* widget) {
    return TakesTab(widget) && widget->focusProxy() == nullptr;
}

// Rows from top to bottom, each from left to right: a stop belongs to the row of the first stop
// whose height covers its middle.
void SortByReading(std::vector<Stop>& stops) {
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.place.top() < b.place.top(); });
    std::vector<std::pair<int, Stop>> ordered;  // (row, stop)
    int row = -1;
    int rowBottom = -1;
    for (Stop& stop : stops) {
        if (stop.place.center().y() > rowBottom) {
            ++row;
            rowBottom = stop.place.bottom();
        }
        ordered.emplace_back(row, std::move(stop));
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : a.second.place.left() < b.second.place.left();
    });
    stops.clear();
    for (auto& [rowIndex, stop] : ordered) {
        stops.push_back(std::move(stop));
    }
}

// The widgets inside a panel that take Tab, in reading order; a widget that takes it stands
// for its own insides (a box's field).
std::vector<QWidget*> InsideStops(QWidget* panel) {
    std::vector<Stop> stops;
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            continue;
        }
        if (OwnStop(child)) {
            stops.push_back({child->geometry(), {child}});
        } else if (!TakesTab(child)) {
            std::vector<QWidget*> inside = InsideStops(child);
            if (!inside.empty()) {
                stops.push_back({child->geometry(), std::move(inside)});
            }
        }
    }
    SortByReading(stops);
    std::vector<QWidget*> widgets;
    for (const Stop& stop : stops) {
        widgets.insert(widgets.end(), stop.widgets.begin(), stop.widgets.end());
    }
    return widgets;
}

}  // namespace

void TabOrder::FollowScreen(const std::map<int, QWidget*>& controls) {
    std::vector<Stop> stops;
    for (const auto& [id, control] : controls) {
        if (TakesTab(control)) {
            // A control that takes Tab comes first (by the widget it hands its focus to, so the
            // chain is made of plain stops), then what it holds that takes Tab too (the list of
            // sources, then its buttons).
            QWidget* entry = control->focusProxy() != nullptr ? control->focusProxy() : control;
            Stop stop{control->geometry(), {entry}};
            for (QWidget* inside : InsideStops(control)) {
                if (inside != entry) {
                    stop.widgets.push_back(inside);
                }
            }
            stops.push_back(std::move(stop));
        } else if (std::vector<QWidget*> inside = InsideStops(control); !inside.empty()) {
            stops.push_back({control->geometry(), std::move(inside)});
        }
    }
    SortByReading(stops);
    std::vector<QWidget*> order;
    for (const Stop& stop : stops) {
        order.insert(order.end(), stop.widgets.begin(), stop.widgets.end());
    }
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}
