#pragma once

#include <QStyledItemDelegate>

// Draws a row of the profile list: a heading in bold, or a profile's title with its
// description below it in a smaller, quieter line, and the reason it does not fit the source.
class ProfileItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The description line's text: the description, then the unfit reason when there is one.
    static QString SecondLine(const QModelIndex& index);
};
