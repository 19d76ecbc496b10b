/*
 * Shows what a SourceReader learns of a source file as a text of facts in one label and a scaled
 * still picture in another. Read clears both, shows a reading message and starts the reader, whose
 * callback emits ReadingArrived from the reader's thread. The queued connection brings that to
 * Show on this object's thread, which drops readings that are no longer current, keeps the current
 * one for Fit and emits SourceRead. Clear cancels the reader and empties both labels, and
 * DescribeFacts builds the two lines of facts from a reading and the language pack.
 */
#include "ui/SourcePreview.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <vector>

#include "engine/ProgressEstimate.h"
#include "engine/RunPresenter.h"
#include "lang/TextId.h"
#include "media/MediaInfo.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"
#include "ui/StatusLabel.h"

using namespace TextId;

namespace {

// Empty parts are skipped and never leave a doubled separator: {"a", "", "b"} with ", " gives "a,
// b", and all-empty parts give an empty text.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

// A codec and its language, as "aac (eng)".
std::string Track(const std::string& codec, const std::string& language) {
    // A missing codec shows as "?", and an empty or "und" language is left out, so ("aac", "und")
    // gives "aac".
    const std::string name = codec.empty() ? "?" : codec;
    return language.empty() || language == "und" ? name : name + " (" + language + ")";
}

}  // namespace

SourcePreview::SourcePreview(StatusLabel* facts, QLabel* picture, const CLanguagePack& texts,
                             QObject* parent)
    : QObject(parent),
      m_facts(facts),
      m_picture(picture),
      m_texts(texts),
      m_reader(std::make_unique<SourceReader>()) {
    // Queued: the reading comes in on its own thread and is shown on the window's.
    connect(this, &SourcePreview::ReadingArrived, this, &SourcePreview::Show, Qt::QueuedConnection);
    // Routes the current reader's callback into ReadingArrived.
    Connect();
    m_picture->setAlignment(Qt::AlignCenter);
    m_facts->setAccessibleName(QString::fromStdString(m_texts.GetValueString(kSourceFactsName)));
    m_picture->setAccessibleName(
        QString::fromStdString(m_texts.GetValueString(kSourcePictureName)));
}

void SourcePreview::SetReadFunction(SourceReader::ReadFunction read) {
    // The new reader has no callback yet, so Connect is called again to give it one.
    m_reader = std::make_unique<SourceReader>(std::move(read));
    Connect();
}

void SourcePreview::Connect() {
    m_reader->SetReadCallback(
        [this](std::shared_ptr<const SourceReading> reading) { emit ReadingArrived(reading); });
}

std::uint64_t SourcePreview::Read(const std::string& path) {
    // The previous reading is dropped at once, so Fit answers Fits until the new reading is shown.
    m_reading = nullptr;
    m_picture->clear();
    m_facts->setText(QString::fromStdString(m_texts.GetValueString(kReadingSourceText)));
    return m_reader->Read(path);
}

void SourcePreview::Clear() {
    // The reader is cancelled before the stored reading and both labels are cleared.
    m_reader->Cancel();
    m_reading = nullptr;
    m_picture->clear();
    m_facts->clear();
}

SourceFit::Result SourcePreview::Fit(ProfileItemType type) const {
    // With no reading yet, or one that could not be read, every profile type counts as fitting;
    // only a readable source is checked.
    if (m_reading == nullptr || !m_reading->IsReadable()) {
        return SourceFit::Result::Fits;
    }
    return SourceFit::Check(type, m_reading->info);
}

void SourcePreview::Show(const std::shared_ptr<const SourceReading>& reading) {
    // A reading replaced while it crossed to this thread is no longer wanted.
    if (!m_reader->IsCurrent(reading->ticket)) {
        return;
    }
    m_reading = reading;
    m_facts->setText(QString::fromStdString(DescribeFacts(*reading, m_texts)));
    const FrameGrabber::Picture& picture = reading->picture;
    if (reading->pictureResult == FrameGrabber::Result::Ok && !picture.rgb.empty()) {
        // The pixels are packed RGB, three bytes each, so a row is width times 3 bytes (width 320
        // gives 960). The QImage only wraps the reading's bytes; copy() gives the pixmap pixels of
        // its own.
        const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                           QImage::Format_RGB888);
        // The label may be smaller than the picture taken: it is shown whole, in its shape.
        const QPixmap pixmap = QPixmap::fromImage(image.copy());
        m_picture->setPixmap(pixmap.scaled(m_picture->contentsRect().size(), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation));
    } else {
        // A failed grab or an empty picture removes the previous picture.
        m_picture->clear();
    }
    // Emitted for every current reading shown, with or without a picture.
    emit SourceRead();
}

std::string SourcePreview::DescribeFacts(const SourceReading& reading, const CLanguagePack& texts) {
    // An unreadable source gives a single line: the presenter's reason text with its arguments
    // filled in.
    if (!reading.IsReadable()) {
        const RunPresenter::Text why =
            RunPresenter::UnreadableSourceText(reading.probeResult, reading.path);
        return CStringUtil::FillPlaceholders(texts.GetValueString(why.id), why.arguments);
    }
    const MediaInfo& info = reading.info;
    std::vector<std::string> first;
    // The duration is left out when it equals MediaInfo's fallback, and the size when it is not
    // positive.
    if (info.GetDuration() != MediaInfo::kFallbackDuration) {
        first.push_back(ProgressEstimate::FormatClock(info.GetDuration()));
    }
    if (info.GetFileSize() > 0) {
        // Widened to 64 bits before the multiplication by 1024, so the product cannot overflow a
        // narrower type.
        first.push_back(
            ProgressEstimate::FormatSize(static_cast<std::int64_t>(info.GetFileSize()) * 1024));
    }
    if (info.GetVideoStreamCount() > 0) {
        // Only the first video stream in map order is described; width and height come from info,
        // and the frame rate keeps up to 4 significant digits, as in 29.97.
        const VideoStreamInfo& video = info.GetVideoStreams().begin()->second;
        first.push_back(CStringUtil::FillPlaceholders(
            texts.GetValueString(kPictureFactsFormat),
            {std::to_string(info.GetWidth()), std::to_string(info.GetHeight()),
             QString::number(video.GetFrameRate(), 'g', 4).toStdString(), video.codecName}));
    } else {
        first.push_back(texts.GetValueString(kNoPictureFactsText));
    }

    std::vector<std::string> second;
    std::vector<std::string> tracks;
    // Each audio stream adds one track, in map order.
    for (const auto& [number, audio] : info.GetAudioStreams()) {
        tracks.push_back(Track(audio.codecName, audio.language));
    }
    // With no audio stream, the no-sound text stands in place of the track list.
    second.push_back(tracks.empty()
                         ? texts.GetValueString(kNoSoundFactsText)
                         : CStringUtil::FillPlaceholders(texts.GetValueString(kSoundFactsFormat),
                                                         {Join(tracks, ", ")}));
    if (!info.GetSubtitleStreams().empty()) {
        std::vector<std::string> languages;
        for (const auto& [number, subtitle] : info.GetSubtitleStreams()) {
            if (!subtitle.language.empty() && subtitle.language != "und") {
                languages.push_back(subtitle.language);
            }
        }
        // The languages are bracketed only when at least one is known: two streams tagged eng and
        // und give the count 2 and "(eng)".
        const std::string list = languages.empty() ? "" : "(" + Join(languages, ", ") + ")";
        second.push_back(CStringUtil::FillPlaceholders(
            texts.GetValueString(kSubtitlesFactsFormat),
            {std::to_string(info.GetSubtitleStreams().size()), list}));
    }
    // Facts within a line are joined with a middle dot, and the two lines are separated by a
    // newline.
    return Join(first, " · ") + "\n" + Join(second, " · ");
}
