#pragma once

#include <QFont>
#include <QListWidget>
#include <memory>
#include <vector>

#include "profiles/AccessoryLink.h"
#include "ui/LinkItem.h"

// A list of web links in the palette's link colours (blue, and purple once visited, in a light
// theme), in the list's font underlined, with a hand cursor over the rows. A click on a row, or
// Enter or Space on the current row, opens its link through UrlOpener::Current() and marks it
// visited; the arrow keys move between rows.
class LinkListCtrl : public QListWidget {
    Q_OBJECT

public:
    explicit LinkListCtrl(QWidget* parent = nullptr);

    // Appends the link and inserts its row at position index, which the list clamps to the
    // end, so rows follow insertion order.
    void AddLink(std::unique_ptr<LinkItem> link);
    // Called once after the links are added: the underlined link font and the hand cursor.
    void Prepare();
    // Rows flow top to bottom and wrap into further columns, one text per row.
    void SetListMode();
    // The catalogue's accessory links in that mode, prepared.
    void Fill(const std::vector<AccessoryLink>& accessories);

    // The link whose index is row + 1, or nullptr.
    LinkItem* FindLinkOfRow(int row) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnClick(const QModelIndex& index);
    // Each row takes the colour of its link's state, and the link font once it exists.
    void PaintRows();

    std::vector<std::unique_ptr<LinkItem>> m_links;
    QFont m_linkFont;
    bool m_hasLinkFont = false;
};
