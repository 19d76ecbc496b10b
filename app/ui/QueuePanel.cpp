/*
 * Shows a ConversionBatch as a tree list and hands each user request to the batch, which holds the
 * jobs and decides what is allowed. Changes follow one path: a batch call, then ShowRows to bring
 * the items in line with the jobs and have the batch keep them in the settings store, then Select
 * and CountChanged. The batch's notify callback emits Notified, which the queued connection
 * delivers on the panel's thread, where Poll reads the batch, refreshes the rows and emits
 * Progressed or, once after a run, Ended. ShowRows and Select block the list's signals so that
 * ShowChosen only reads jobs while items and jobs agree.
 */
#include "ui/QueuePanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

#include "engine/ConversionController.h"
#include "engine/OutputField.h"
#include "engine/SettingsJobStore.h"
#include "lang/TextId.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"

using namespace TextId;
using State = ConversionJob::State;

namespace {

// Columns in header order; kColumns is their count and sizes each row's text array in ShowRows.
enum Column { kSourceColumn, kOutputColumn, kProfileColumn, kStateColumn, kColumns };

}  // namespace

QueuePanel::QueuePanel(const ProfileCatalogue& catalogue, const CLanguagePack& texts,
                       const std::string& registryPath, QWidget* parent)
    : QWidget(parent),
      m_catalogue(catalogue),
      m_texts(texts),
      m_registryPath(registryPath),
      m_batch(std::make_unique<ConversionBatch>(catalogue, std::thread::hardware_concurrency())) {
    // The store must be set before LoadKept, which reads the last window's jobs from it; they wait
    // in m_kept until OfferKept decides their fate.
    m_batch->SetStore(std::make_unique<SettingsJobStore>(registryPath));
    m_kept = m_batch->LoadKept();
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(kColumns);
    m_list->setHeaderLabels({QString::fromStdString(Text(kQueueSourceHeader)),
                             QString::fromStdString(Text(kQueueOutputHeader)),
                             QString::fromStdString(Text(kQueueProfileHeader)),
                             QString::fromStdString(Text(kQueueStateHeader))});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names and titles share the room; the state keeps the width its words need.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(kStateColumn, QHeaderView::ResizeToContents);
    m_list->setAccessibleName(QString::fromStdString(Text(kQueueListName)));
    // The filter gives the list Delete to remove and Alt+Up or Alt+Down to move the selected row
    // (see eventFilter).
    m_list->installEventFilter(this);
    // Tab reaches the list where the window's order puts the panel.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_list);

    // Each button's slot with the text ids of its label and accessible name, laid out left to
    // right in this order.
    const std::pair<QPushButton**, std::pair<int, int>> buttons[] = {
        {&m_remove, {kQueueRemoveText, kQueueRemoveName}},
        {&m_up, {kQueueUpText, kQueueUpName}},
        {&m_down, {kQueueDownText, kQueueDownName}},
        {&m_skip, {kQueueSkipText, kQueueSkipName}},
        {&m_retry, {kQueueRetryText, kQueueRetryName}}};
    auto* row = new QHBoxLayout();
    // The stretch pushes the buttons to the right end of the row.
    row->addStretch(1);
    for (const auto& [button, ids] : buttons) {
        *button = new QPushButton(QString::fromStdString(Text(ids.first)), this);
        (*button)->setAccessibleName(QString::fromStdString(Text(ids.second)));
        (*button)->setAutoDefault(false);
        row->addWidget(*button);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list, 1);
    column->addLayout(row);

    connect(m_remove, &QPushButton::clicked, this, &QueuePanel::RemoveSelected);
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelected(+1); });
    connect(m_skip, &QPushButton::clicked, this, &QueuePanel::SkipConverting);
    connect(m_retry, &QPushButton::clicked, this, &QueuePanel::RetrySelected);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &QueuePanel::ShowChosen);
    // Readings and runs end on threads of their own; the queue is polled on this one.
    connect(this, &QueuePanel::Notified, this, &QueuePanel::Poll, Qt::QueuedConnection);
    // The lambda captures this, which is why the destructor clears the callback before the panel
    // goes.
    m_batch->SetNotify([this] { emit Notified(); });
}

QueuePanel::~QueuePanel() {
    // Nothing ending from now on reaches the panel.
    m_batch->SetNotify(nullptr);
}

// Every added row gets the same profile and an output proposed from its source, the catalogue's
// rename postfix and default folder, and the profile's extension. A source that does not exist
// (GetIsFileExist not 1) or whose extension is not permitted is skipped: the message starts with
// the not-added text once, then one line per file name, so two misses give "text\na\nb".
std::string QueuePanel::AddSources(const std::vector<std::string>& sources,
                                   const std::string& profile) {
    std::string leftOut;
    // Index of the first new row, selected at the end; when nothing was added it equals Count and
    // Select ignores it as out of range.
    const int first = Count();
    const std::string extension = m_catalogue.GetItemParameter(profile, "extension");
    const OutputField field(m_catalogue.GetRenamePostfix(), m_catalogue.GetDefaultOutputFolder());
    for (const std::string& source : sources) {
        if (CFileUtil::GetIsFileExist(source) != 1 ||
            !m_catalogue.IsExtensionPermitted(CFileUtil::GetFileExtension(source))) {
            leftOut += (leftOut.empty() ? Text(kQueueNotAddedText) : "") + "\n" +
                       CFileUtil::GetFileName(source);
            continue;
        }
        m_batch->Add(source, field.Propose(source, "", extension), profile);
    }
    ShowRows();
    Select(first);
    emit CountChanged(Count());
    return leftOut;
}

void QueuePanel::OfferKept(const std::function<bool(const std::string& question)>& ask) {
    // Whatever the answer, the last window's rows are this window's to keep or to forget.
    m_batch->TakeOverKept(m_kept);
    // m_kept is emptied so that a second call finds nothing to offer.
    std::vector<ConversionJob> kept = std::move(m_kept);
    m_kept.clear();
    // A source that has gone since cannot be converted: it is not offered.
    std::erase_if(
        kept, [](const ConversionJob& row) { return CFileUtil::GetIsFileExist(row.source) != 1; });
    const long count = static_cast<long>(kept.size());
    // No question is asked when nothing kept still exists. The count chooses the plural form and
    // fills its placeholder, e.g. 3 kept rows give the three-row sentence with "3".
    if (!kept.empty() &&
        ask(CStringUtil::FillPlaceholders(m_texts.GetPluralString(kQueueOfferFormat, count),
                                          {std::to_string(count)}))) {
        const int first = Count();
        for (const ConversionJob& row : kept) {
            // The kept output and profile are reused as they were, not proposed anew.
            m_batch->Add(row.source, row.output, row.profile);
        }
        ShowRows();
        Select(first);
        emit CountChanged(Count());
    }
    m_batch->Keep();
}

void QueuePanel::Clear() {
    m_batch->Clear();
    m_list->clear();
    // Keeping after the clear writes the empty list, so a restart offers nothing.
    m_batch->Keep();
    emit CountChanged(0);
}

// Returns false without starting when no row waits. Only waiting rows get the size limit; each
// controller the batch prepares is given the registry path before it runs. m_wasRunning lets Poll
// emit Ended once when the batch stops.
bool QueuePanel::Run(long long sizeLimit) {
    if (m_batch->Count(State::Waiting) == 0) {
        return false;
    }
    m_batch->LimitWaiting(sizeLimit);
    m_batch->SetPrepare([path = m_registryPath](ConversionController& controller) {
        controller.SetRegistryPath(path);
    });
    m_batch->Start();
    m_wasRunning = true;
    // The window locks its fields first; the end of a list that fails at once comes after.
    emit Notified();
    return true;
}

void QueuePanel::Stop() {
    m_batch->Stop();
}

// Ended comes only on the first poll after a run this panel started has stopped, because
// m_wasRunning is cleared here; polls outside a run emit nothing.
void QueuePanel::Poll() {
    m_batch->Poll();
    ShowRows();
    if (m_batch->IsRunning()) {
        emit Progressed(m_batch->Percent());
    } else if (m_wasRunning) {
        m_wasRunning = false;
        emit Ended();
    }
}

// The item's position equals the job's index in the batch, because ShowRows keeps one item per job
// in job order.
int QueuePanel::Selected() const {
    QTreeWidgetItem* item = m_list->currentItem();
    return item == nullptr ? -1 : m_list->indexOfTopLevelItem(item);
}

void QueuePanel::EditSelected(const std::string& output, const std::string& profile) {
    // Selected may be -1; the batch decides whether the edit applies, and rows are redrawn only
    // when it reports one did.
    if (m_batch->Edit(Selected(), output, profile)) {
        ShowRows();
    }
}

// Failed and stopped rows count together as ended: 3 done of 5 rows with 1 failed and 1 stopped
// fill "3", "5" and "2".
std::string QueuePanel::Status() const {
    const int done = m_batch->Count(State::Done);
    const int ended = m_batch->Count(State::Failed) + m_batch->Count(State::Stopped);
    return CStringUtil::FillPlaceholders(
        Text(kQueueStatusFormat),
        {std::to_string(done), std::to_string(Count()), std::to_string(ended)});
}

ConversionOutcome QueuePanel::Outcome() const {
    // Failed outranks stopped: one failed and one stopped row give Failed.
    return m_batch->Count(State::Failed) > 0    ? ConversionOutcome::Failed
           : m_batch->Count(State::Stopped) > 0 ? ConversionOutcome::Stopped
                                                : ConversionOutcome::Succeeded;
}

// Searches from the end for the last Done row; with none, the last row's output, or an empty
// string for an empty list.
std::string QueuePanel::LastOutput() const {
    const std::vector<ConversionJob>& rows = m_batch->GetJobs();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->state == State::Done) {
            return row->output;
        }
    }
    return rows.empty() ? std::string() : rows.back().output;
}

bool QueuePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that keypad Delete and arrows act like the main ones.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
            RemoveSelected();
            // Handled keys return true so the list does not also act on them.
            return true;
        }
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            modifiers == Qt::AltModifier) {
            MoveSelected(key->key() == Qt::Key_Up ? -1 : +1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QueuePanel::RemoveSelected() {
    const int index = Selected();
    if (index < 0) {
        return;
    }
    // The batch refuses only while the row converts, per the comment below.
    if (!m_batch->Remove(index)) {
        // Only the converting row stays; the user is told what ends it.
        emit Told(QString::fromStdString(Text(kQueueRemoveConvertingText)));
        return;
    }
    {
        // The list moves its current row while the item goes, when the rows are one fewer
        // already: whoever hears of that change must hear of it once both agree again.
        const QSignalBlocker quiet(m_list);
        delete m_list->takeTopLevelItem(index);
    }
    ShowRows();
    // The row that took the removed one's place is selected, or the new last row when the last
    // went: removing row 4 of 5 selects row 3. With no rows left Select does nothing.
    Select(std::min(index, Count() - 1));
    emit CountChanged(Count());
}

void QueuePanel::ShowChosen() {
    const int index = Selected();
    // Does nothing while items and jobs differ in number, so it never reads a job through an index
    // from an outdated list.
    if (index < 0 || index >= Count() || m_list->topLevelItemCount() != Count()) {
        return;
    }
    const ConversionJob& chosen = m_batch->GetJobs()[index];
    emit RowChosen(QString::fromStdString(chosen.source), QString::fromStdString(chosen.output),
                   QString::fromStdString(chosen.profile));
}

void QueuePanel::SkipConverting() {
    // The selected row when it converts, else the first that does.
    const std::vector<ConversionJob>& jobs = m_batch->GetJobs();
    int index = Selected();
    // A selected row that is not converting falls back to the first converting row.
    if (index < 0 || jobs[index].state != State::Converting) {
        const auto converting =
            std::find_if(jobs.begin(), jobs.end(),
                         [](const ConversionJob& job) { return job.state == State::Converting; });
        // -1 when nothing converts; the batch is handed it as is.
        index = converting == jobs.end() ? -1 : static_cast<int>(converting - jobs.begin());
    }
    m_batch->Skip(index);
}

void QueuePanel::RetrySelected() {
    if (!m_batch->Retry(Selected())) {
        emit Told(QString::fromStdString(Text(kQueueRetryRefusedText)));
        return;
    }
    ShowRows();
    // The fields above show the retried row again, as the row stays selected.
    ShowChosen();
    // A running list takes the row at its next poll; an idle one at the next Convert.
    emit Notified();
}

void QueuePanel::MoveSelected(int delta) {
    const int index = Selected();
    // Index -1 and moves past either end are left to the batch to refuse; after a move the
    // selection follows the row to index + delta.
    if (m_batch->Move(index, delta)) {
        ShowRows();
        Select(index + delta);
    }
}

// Out-of-range indexes are ignored.
void QueuePanel::Select(int index) {
    if (index >= 0 && index < m_list->topLevelItemCount()) {
        {
            // Blocking keeps currentItemChanged from firing; ShowChosen is called once instead,
            // after the item is current.
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentItem(m_list->topLevelItem(index));
        }
        ShowChosen();
    }
}

// Items are reused by position: surplus items are dropped from the end and missing ones appended,
// then each item takes the texts of the job at its index.
void QueuePanel::ShowRows() {
    const std::vector<ConversionJob>& rows = m_batch->GetJobs();
    {
        // Items come and go before their texts follow the rows: nobody hears of the list's
        // current row until both agree.
        const QSignalBlocker quiet(m_list);
        while (m_list->topLevelItemCount() > static_cast<int>(rows.size())) {
            delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
        }
        while (m_list->topLevelItemCount() < static_cast<int>(rows.size())) {
            m_list->addTopLevelItem(new QTreeWidgetItem());
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ConversionJob& row = rows[i];
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i));
        const std::string state = StateText(row);
        const QString texts[kColumns] = {QString::fromStdString(CFileUtil::GetFileName(row.source)),
                                         QString::fromStdString(CFileUtil::GetFileName(row.output)),
                                         QString::fromStdString(row.profile),
                                         QString::fromStdString(state)};
        const QString name = QString::fromStdString(CStringUtil::FillPlaceholders(
            Text(kQueueRowFormat), {CFileUtil::GetFileName(row.source), state}));
        for (int column = 0; column < kColumns; ++column) {
            // Texts are written only where they differ from the job's.
            if (item->text(column) != texts[column]) {
                item->setText(column, texts[column]);
            }
            // Every cell carries the whole row's accessible text, the row format filled with the
            // source's file name and the state.
            item->setData(column, Qt::AccessibleTextRole, name);
        }
        // Tooltips give the full paths the columns shorten to file names.
        item->setToolTip(kSourceColumn, QString::fromStdString(row.source));
        item->setToolTip(kOutputColumn, QString::fromStdString(row.output));
        item->setToolTip(kStateColumn, QString::fromStdString(state));
    }
    // The store keeps what a restart would offer, written only when that changes.
    m_batch->Keep();
}

std::string QueuePanel::StateText(const ConversionJob& row) const {
    switch (row.state) {
        case State::Waiting:
            return Text(kQueueWaitingText);
        case State::Converting:
            // The converting text carries the job's percent, e.g. 42 fills the format with "42".
            return Fill({kQueueConvertingFormat, {std::to_string(row.percent)}});
        case State::Done:
            return Text(kQueueDoneText);
        case State::Failed:
            // The encoder's own words say enough after "failed:".
            return Fill({kQueueFailedFormat,
                         {row.reason.id == kFailureReasonFormat && !row.reason.arguments.empty()
                              ? row.reason.arguments.front()
                              : Fill(row.reason)}});
        case State::Stopped:
            // A stopped row names the part it saved, by file name only, when there is one.
            return row.part.empty()
                       ? Text(kQueueStoppedText)
                       : Fill({kQueueStoppedFormat, {CFileUtil::GetFileName(row.part)}});
    }
    // Reached only for a state value outside the listed ones; it gives an empty text.
    return std::string();
}

std::string QueuePanel::Text(int id) const {
    return m_texts.GetValueString(id);
}

std::string QueuePanel::Fill(const RunPresenter::Text& text) const {
    // Id 0 stands for no text and gives an empty string without a lookup.
    return text.id == 0 ? std::string()
                        : CStringUtil::FillPlaceholders(Text(text.id), text.arguments);
}
