#pragma once

#include <QObject>
#include <QSize>
#include <functional>

class QDialog;
class QTimer;
class SkinLayout;

// Capture mode: the window saves a picture of itself once it has settled, then closes without a
// question. It counts ticks of a timer of its own, so the run's poll never shares its count,
// and the window only starts it when the layout asks for capture mode.
class WindowCapture : public QObject {
    Q_OBJECT

public:
    // The picture is taken on the tick that finds this many counted ticks.
    static constexpr int kTicks = 10;

    // designSize gives the size the picture is taken at (empty: the window's own).
    WindowCapture(QDialog& window, const SkinLayout& layout, std::function<QSize()> designSize);

    void Start(int periodMs);
    // For tests: a running count goes on at another pace.
    void SetPeriod(int periodMs);

private:
    void OnTick();

    QDialog& m_window;
    const SkinLayout& m_layout;
    std::function<QSize()> m_designSize;
    QTimer* m_timer;
    int m_ticks = 0;
};
