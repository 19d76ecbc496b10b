#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/SourceFit.h"
#include "engine/SourceReader.h"
#include "profiles/ProfileItemType.h"

class CLanguagePack;
class QLabel;
class StatusLabel;

// What the window shows of a source as soon as it is chosen: a line of facts (length, size,
// picture, sound and subtitle tracks) and a small picture from about a tenth into the file.
// Both are read on a thread of their own (SourceReader), so the window goes on answering
// while a file is slow, damaged or never answers; a later choice replaces an earlier one.
class SourcePreview : public QObject {
    Q_OBJECT

public:
    SourcePreview(StatusLabel* facts, QLabel* picture, const CLanguagePack& texts,
                  QObject* parent = nullptr);
    // For tests: reads with another function.
    void SetReadFunction(SourceReader::ReadFunction read);

    // Starts reading the source; the line says so until the reading is in. Returns the
    // reading's ticket.
    std::uint64_t Read(const std::string& path);
    // Forgets the source: an empty line, no picture, nothing being read.
    void Clear();
    // The reading of the source last asked for, once it is in; nullptr before.
    std::shared_ptr<const SourceReading> GetReading() const { return m_reading; }
    bool IsReading() const { return m_reader->IsReading(); }
    // Whether the source read can give the profile type what it makes; a source not read
    // (yet), or not readable, fits every profile as far as this knows.
    SourceFit::Result Fit(ProfileItemType type) const;

    // The facts line of a reading, in the user's language: two lines.
    static std::string DescribeFacts(const SourceReading& reading, const CLanguagePack& texts);

signals:
    // A reading came in and is shown.
    void SourceRead();
    // Carries a reading from its thread to the window's.
    void ReadingArrived(std::shared_ptr<const SourceReading> reading);

private:
    void Show(const std::shared_ptr<const SourceReading>& reading);
    void Connect();

    StatusLabel* m_facts;
    QLabel* m_picture;
    const CLanguagePack& m_texts;
    std::unique_ptr<SourceReader> m_reader;
    std::shared_ptr<const SourceReading> m_reading;
};
