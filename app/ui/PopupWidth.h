#pragma once

class QAbstractItemModel;
class QAbstractItemView;

// A drop-down list as wide as its longest row, however narrow the box it drops from: a title
// cut at the box's edge cannot be told from its neighbours. Never wider than the screen.
class PopupWidth {
public:
    // Gives the list, showing the model's first column, the least width of its widest row.
    static void Fit(QAbstractItemView& list, const QAbstractItemModel& rows);
};
