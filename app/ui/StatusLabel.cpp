/*
 * Draws a label's text wrapped over as many lines as its height holds. Each paragraph (the status,
 * then the detail) gets one line, the lines to spare go to the paragraphs in order, and each
 * paragraph's last line is elided if what is left does not fit. ShownLines does this fitting for
 * painting, for ShownText and for IsWhole, and the tooltip with the whole text appears only when
 * something was cut. The first label made installs an accessibility factory that gives the whole
 * text as the description.
 */
#include "ui/StatusLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <vector>

namespace {

// Names the line by its own name when it has one ("About the source"), else by what it shows,
// and tells the whole text as its description.
class StatusLabelAccessible : public QAccessibleWidget {
public:
    explicit StatusLabelAccessible(QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const auto* label = static_cast<const StatusLabel*>(widget());
        if (kind == QAccessible::Name) {
            // The fallback name is the status alone, without the detail.
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        }
        if (kind == QAccessible::Description) {
            return label->WholeText();
        }
        return QAccessibleWidget::text(kind);
    }

    static QAccessibleInterface* Make(const QString& className, QObject* object) {
        // Answers only for StatusLabel widgets; for every other object it returns null.
        if (className == QLatin1String("StatusLabel") && object->isWidgetType()) {
            return new StatusLabelAccessible(static_cast<QWidget*>(object));
        }
        return nullptr;
    }
};

// Where each line of a paragraph starts when it is wrapped to the width.
std::vector<int> LineStarts(const QString& paragraph, const QFont& font, int width) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    // Breaking anywhere lets a long path with no spaces wrap at the width instead of running past
    // it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    // If the layout makes no line, a start at 0 keeps starts[lines - 1] valid in ShownLines.
    if (starts.empty()) {
        starts.push_back(0);
    }
    return starts;
}

}  // namespace

StatusLabel::StatusLabel(QWidget* parent, Qt::TextElideMode elision)
    : QLabel(parent), m_elision(elision) {
    // A function-local static, so the factory is installed once per process however many labels
    // are made.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&StatusLabelAccessible::Make);
        return true;
    }();
    (void)accessibleInstalled;
}

void StatusLabel::Show(const QString& text, const QString& detail) {
    m_detail = detail;
    setText(text);
    update();
    // Sent on every Show, so assistive tools hear a changed detail even when the status text stays
    // the same.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

QString StatusLabel::WholeText() const {
    return m_detail.isEmpty() ? text() : text() + QLatin1Char('\n') + m_detail;
}

QStringList StatusLabel::ShownLines(bool& whole) const {
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    // At least one line, even when the label is shorter than a line. Example: height 40 with a
    // line spacing of 18 gives 2 lines.
    const int room = std::max(1, contentsRect().height() / std::max(1, metrics.lineSpacing()));
    const QStringList paragraphs = WholeText().split(QLatin1Char('\n'));
    // Each paragraph has a line; the lines to spare go to the paragraphs in order.
    int spare = room - static_cast<int>(paragraphs.size());
    // With more paragraphs than lines, the text is already not whole.
    whole = static_cast<int>(paragraphs.size()) <= room;
    QStringList shown;
    for (const QString& paragraph : paragraphs) {
        const std::vector<int> starts = LineStarts(paragraph, font(), width);
        const int wanted = static_cast<int>(starts.size());
        // Example: room 2 and a single paragraph wanting 3 lines gives spare 1, so lines = 1 +
        // clamp(2, 0, 1) = 2. With a negative spare, each paragraph still gets its one line.
        const int lines = 1 + std::clamp(wanted - 1, 0, std::max(0, spare));
        spare -= lines - 1;
        for (int i = 0; i + 1 < lines; ++i) {
            shown << paragraph.mid(starts[i], starts[i + 1] - starts[i]).trimmed();
        }
        // The last line holds the rest of the paragraph.
        const QString rest = paragraph.mid(starts[lines - 1]).trimmed();
        const QString elided = metrics.elidedText(rest, m_elision, width);
        // Any elision on any paragraph makes the text not whole.
        whole = whole && elided == rest;
        shown << elided;
    }
    return shown;
}

QString StatusLabel::ShownText() const {
    bool whole = true;
    return ShownLines(whole).join(QLatin1Char('\n'));
}

bool StatusLabel::IsWhole() const {
    bool whole = true;
    ShownLines(whole);
    return whole;
}

bool StatusLabel::event(QEvent* event) {
    // Only when no tooltip was set on the label; a tooltip that was set goes through QLabel as
    // usual.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!IsWhole()) {
            QToolTip::showText(help->globalPos(), WholeText(), this);
        } else {
            // When everything fits, a tooltip left from an earlier, longer text is hidden.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void StatusLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The lines start at the top of the place, beside what they tell of.
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    const Qt::Alignment alignment =
        QStyle::visualAlignment(layoutDirection(), horizontal | Qt::AlignTop);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}
