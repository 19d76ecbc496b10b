/*
 * A list of links in which each row finds its LinkItem by index, row + 1. A click, Enter or Space
 * on a row opens its URL, marks the link visited and repaints. Each repaint sets every row's
 * colour from the palette in force, so a palette change recolours the rows. Rows added before
 * Prepare get colours only; Prepare captures the underlined font once and repaints.
 */
#include "ui/LinkListCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "ui/LinkColours.h"
#include "ui/UrlOpener.h"

LinkListCtrl::LinkListCtrl(QWidget* parent) : QListWidget(parent) {
    // A selected row would hide the link colours under the highlight.
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    connect(this, &QListWidget::clicked, this, &LinkListCtrl::OnClick);
}

void LinkListCtrl::AddLink(std::unique_ptr<LinkItem> link) {
    // The position is kept between 0 and count(), so an index beyond the rows appends.
    const int position = std::clamp(link->index, 0, count());
    insertItem(position, QString::fromStdString(link->text));
    // The list owns each link for its lifetime, and a row finds its link by index, not by
    // insertion order.
    m_links.push_back(std::move(link));
    PaintRows();
}

void LinkListCtrl::Prepare() {
    // The link font is taken from the list's font on the first call only; later calls just
    // repaint.
    if (!m_hasLinkFont) {
        m_linkFont = font();
        m_linkFont.setUnderline(true);
        m_hasLinkFont = true;
    }
    PaintRows();
}

void LinkListCtrl::Fill(const std::vector<AccessoryLink>& accessories) {
    SetListMode();
    for (const AccessoryLink& accessory : accessories) {
        auto link = std::make_unique<LinkItem>();
        link->index = accessory.serial;
        link->text = accessory.anchor;
        link->url = accessory.url;
        AddLink(std::move(link));
    }
    Prepare();
}

void LinkListCtrl::SetListMode() {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
}

LinkItem* LinkListCtrl::FindLinkOfRow(int row) const {
    for (const auto& link : m_links) {
        // The first link whose index matches wins, and a row with no such link gives null.
        if (link->index == row + 1) {
            return link.get();
        }
    }
    return nullptr;
}

void LinkListCtrl::mouseMoveEvent(QMouseEvent* event) {
    // The hand shows over rows only, as over any link.
    const bool overRow = indexAt(event->position().toPoint()).isValid();
    viewport()->setCursor(overRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListWidget::mouseMoveEvent(event);
}

void LinkListCtrl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With no current row the index is invalid, and OnClick does nothing.
            OnClick(currentIndex());
            // Handled here, so Enter never reaches the window.
            event->accept();
            return;
        default:
            QListWidget::keyPressEvent(event);
    }
}

void LinkListCtrl::focusInEvent(QFocusEvent* event) {
    // Arriving by Tab puts the keyboard on the first link, so Enter has something to open.
    if (!currentIndex().isValid() && count() > 0) {
        // NoUpdate moves the current row without selecting it, since selection is off.
        setCurrentRow(0, QItemSelectionModel::NoUpdate);
    }
    QListWidget::focusInEvent(event);
}

void LinkListCtrl::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        PaintRows();
    }
}

void LinkListCtrl::OnClick(const QModelIndex& index) {
    LinkItem* link = index.isValid() ? FindLinkOfRow(index.row()) : nullptr;
    // A link with an empty URL is ignored and stays unvisited.
    if (link == nullptr || link->url.empty()) {
        return;
    }
    UrlOpener::Current().Open(link->url);
    link->visited = 1;
    PaintRows();
}

void LinkListCtrl::PaintRows() {
    for (int row = 0; row < count(); ++row) {
        const LinkItem* link = FindLinkOfRow(row);
        // A row without a matching link keeps the colours it has.
        if (link == nullptr) {
            continue;
        }
        QListWidgetItem* rowItem = item(row);
        rowItem->setForeground(link->visited ? LinkColours::Visited(palette())
                                             : LinkColours::Link(palette()));
        if (m_hasLinkFont) {
            rowItem->setFont(m_linkFont);
        }
    }
}
