/*
 * Paints and sizes each row of the profile list from the roles ProfileBox sets on it. paint has
 * the style draw the background and selection with the text removed, then draws the title itself:
 * bold for a heading, and in the disabled colour for an unfit profile on a row that is not
 * selected. Under a profile's title it draws SecondLine in a smaller, fainter font. sizeHint
 * measures the same lines with the same fonts and padding, so each row is as tall and wide as what
 * paint draws in it.
 */
#include "ui/ProfileItemDelegate.h"

#include <QApplication>
#include <QPainter>

#include "ui/ProfileBox.h"

namespace {

// Shrinks the font by whichever size it was set with: points when it has a point size, else
// pixels, never below 1 pixel. For example, 10 pixels becomes 8, since 10 * 85 / 100 rounds down.
QFont SmallerFont(QFont font) {
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 0.85);
    } else {
        font.setPixelSize(std::max(1, font.pixelSize() * 85 / 100));
    }
    return font;
}

// Space around the text in pixels. paint insets the row by twice this left and right and once top
// and bottom; sizeHint adds 4 times it to the width and 2 times it to the height, so both agree.
constexpr int kPadding = 3;

}  // namespace

// The unfit reason comes first when there is one: reason "R" with description "D" gives "R — D",
// and the reason alone when the description is empty.
QString ProfileItemDelegate::SecondLine(const QModelIndex& index) {
    const QString description = index.data(ProfileBox::kDescriptionRole).toString();
    const QString unfit = index.data(ProfileBox::kUnfitRole).toString();
    if (unfit.isEmpty()) {
        return description;
    }
    return description.isEmpty() ? unfit : unfit + QStringLiteral(" — ") + description;
}

void ProfileItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const bool heading = index.data(ProfileBox::kHeadingRole).toBool();
    // A heading has no second line, whatever its description and unfit roles hold.
    const QString second = heading ? QString() : SecondLine(index);
    // The style draws the background, the selection and the title; the description goes
    // below it.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    painter->save();
    // Text is drawn inside this area, not the full row rectangle.
    const QRect area = option.rect.adjusted(kPadding * 2, kPadding, -kPadding * 2, -kPadding);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    QFont titleFont = option.font;
    titleFont.setBold(heading);
    painter->setFont(titleFont);
    QColor titleColour = option.palette.color(textRole);
    // An unfit profile's title is greyed only off the selection; a selected row keeps the
    // highlighted text colour.
    if (!index.data(ProfileBox::kUnfitRole).toString().isEmpty() && !selected) {
        titleColour = option.palette.color(QPalette::Disabled, QPalette::Text);
    }
    painter->setPen(titleColour);
    const QFontMetrics titleMetrics(titleFont);
    const QString title = index.data(Qt::DisplayRole).toString();
    // The title takes the first line, as tall as the title font, and is cut with an ellipsis when
    // wider than the area.
    painter->drawText(QRect(area.left(), area.top(), area.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, area.width()));
    if (!second.isEmpty()) {
        const QFont small = SmallerFont(option.font);
        const QFontMetrics smallMetrics(small);
        painter->setFont(small);
        QColor quiet = option.palette.color(textRole);
        // Off the selection the second line is 70 percent opaque; on it, the full highlighted text
        // colour is used.
        if (!selected) {
            quiet.setAlphaF(0.7);
        }
        painter->setPen(quiet);
        painter->drawText(QRect(area.left(), area.top() + titleMetrics.height(), area.width(),
                                smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(second, Qt::ElideRight, area.width()));
    }
    // Restores the painter's font and pen for whoever paints after this row.
    painter->restore();
}

QSize ProfileItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QFont titleFont = option.font;
    const bool heading = index.data(ProfileBox::kHeadingRole).toBool();
    titleFont.setBold(heading);
    const QFontMetrics titleMetrics(titleFont);
    // A bold heading is measured bold, so its width matches what paint draws.
    int height = titleMetrics.height() + kPadding * 2;
    int width = titleMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    const QString second = heading ? QString() : SecondLine(index);
    if (!second.isEmpty()) {
        const QFontMetrics smallMetrics(SmallerFont(option.font));
        height += smallMetrics.height();
        // The row is as wide as the wider of its two lines.
        width = std::max(width, smallMetrics.horizontalAdvance(second));
    }
    return {width + kPadding * 4, height};
}
