/*
 * Counts timer ticks, and on the first tick that finds kTicks already counted it stops the timer,
 * saves the window picture and closes the dialog. Example: with kTicks 10 and a period of 100 ms,
 * the picture is taken on the 11th tick, about 1.1 s after Start.
 */
#include "ui/WindowCapture.h"

#include <QDialog>
#include <QTimer>

#include "ui/SkinPlacement.h"

WindowCapture::WindowCapture(QDialog& window, const SkinLayout& layout,
                             std::function<QSize()> designSize)
    : QObject(&window),
      m_window(window),
      m_layout(layout),
      m_designSize(std::move(designSize)),
      m_timer(new QTimer(this)) {
    connect(m_timer, &QTimer::timeout, this, &WindowCapture::OnTick);
}

void WindowCapture::Start(int periodMs) {
    m_timer->start(periodMs);
}

void WindowCapture::SetPeriod(int periodMs) {
    if (m_timer->isActive()) {
        m_timer->start(periodMs);
    }
}

void WindowCapture::OnTick() {
    if (m_ticks < kTicks) {
        ++m_ticks;
        return;
    }
    m_timer->stop();
    SkinPlacement::CaptureWindowImage(&m_window, m_layout, m_designSize());
    // The picture is taken: the window ends as before, without a question.
    m_window.QDialog::reject();
}
