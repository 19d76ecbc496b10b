#include "ui/TabOrder.h"

#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

void TabOrder::FollowScreen(const std::map<int, QWidget*>& controls) {
    std::vector<QWidget*> focusable;
    for (const auto& [id, control] : controls) {
        if ((control->focusPolicy() & Qt::TabFocus) != 0) {
            focusable.push_back(control);
        }
    }
    std::sort(focusable.begin(), focusable.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().top() < b->geometry().top();
    });
    std::vector<std::pair<int, QWidget*>> ordered;  // (row, control)
    int row = -1;
    int rowBottom = -1;
    for (QWidget* control : focusable) {
        if (control->geometry().center().y() > rowBottom) {
            ++row;
            rowBottom = control->geometry().bottom();
        }
        ordered.emplace_back(row, control);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : a.second->geometry().left() < b.second->geometry().left();
    });
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        QWidget::setTabOrder(ordered[i - 1].second, ordered[i].second);
    }
}
