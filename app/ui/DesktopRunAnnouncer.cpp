/*
 * Ties a window's runs to the desktop. RunStarted takes a sleep inhibition whose reason names the
 * output file. RunEnded gives it back and, for runs that ended on their own while the window was
 * inactive, sends a notification using texts from the language pack.
 */
#include "ui/DesktopRunAnnouncer.h"

#include "lang/TextId.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"

namespace {

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

}  // namespace

DesktopRunAnnouncer::DesktopRunAnnouncer(QObject* parent)
    : QObject(parent), m_notifier(this), m_inhibitor(this) {}

DesktopRunAnnouncer::DesktopRunAnnouncer(const QDBusConnection& session,
                                         const QDBusConnection& system, QObject* parent)
    : QObject(parent), m_notifier(session, this), m_inhibitor(system, this) {}

void DesktopRunAnnouncer::RunStarted(const std::string& outputPath) {
    m_inhibitor.Acquire(CStringUtil::FillPlaceholders(Text(TextId::kInhibitReasonFormat),
                                                      {CFileUtil::GetFileName(outputPath)}));
}

void DesktopRunAnnouncer::RunEnded(ConversionOutcome outcome, const std::string& outputPath,
                                   bool windowActive) {
    // The inhibition is released before any early return, so every ended run gives it back.
    m_inhibitor.Release();
    if (windowActive || outcome == ConversionOutcome::Stopped ||
        outcome == ConversionOutcome::Running) {
        return;
    }
    // Any outcome other than Succeeded that reaches this line is announced as a failure.
    const bool success = outcome == ConversionOutcome::Succeeded;
    m_notifier.Notify(Text(success ? TextId::kFinishedSummaryText : TextId::kFailedSummaryText),
                      outputPath, Text(TextId::kOpenFolderText), success);
}
