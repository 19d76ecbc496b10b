/*
 * Reads the filter as pairs of description and patterns and writes one Qt entry per pair.
 */
#include "ui/FileDialogFilter.h"

#include <QStringList>

QString FileDialogFilter::ToQt(const std::string& filter) {
    const QStringList pieces = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    // A last piece without a partner is skipped. Example: "Video|*.mp4; *.mkv|" splits into three
    // pieces, the empty third is dropped, and the result is "Video (*.mp4 *.mkv)".
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString description = pieces[i].trimmed();
        const QStringList patterns = pieces[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (patterns.isEmpty()) {
            continue;
        }
        QStringList trimmed;
        for (const QString& pattern : patterns) {
            trimmed << pattern.trimmed();
        }
        // A description that is the pattern list itself is not written twice.
        const QString joined = trimmed.join(QLatin1Char(' '));
        entries << (description == joined || description.isEmpty()
                        ? joined
                        : description + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}
