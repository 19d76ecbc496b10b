/*
 * Asks each row's delegate for its size hint and adds the frame on both sides and the vertical
 * scroll bar's width. It caps that at the screen's available width when the list has a screen, and
 * sets the result as the list's minimum width.
 */
#include "ui/PopupWidth.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <algorithm>

void PopupWidth::Fit(QAbstractItemView& list, const QAbstractItemModel& rows) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    int widest = 0;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex index = rows.index(row, 0);
        widest =
            std::max(widest, list.itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // A widest row of 300 with a 1-pixel frame and a 15-pixel scroll bar gives 317.
    const int wanted =
        widest + 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    const QScreen* screen = list.screen();
    list.setMinimumWidth(screen != nullptr ? std::min(wanted, screen->availableGeometry().width())
                                           : wanted);
}
