#pragma once

// A measuring aid for the real-window tests and benchmarks, off unless the environment
// names a file in TESSAL_STALL_PROBE: a 4 ms timer on the main thread notes how late each
// tick comes, and once a second appends "<epoch ms> <longest delay in ms>" to the file,
// so that a harness can read the longest main-thread stall of any stretch of time.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

namespace tessal {

class TessalStallProbe : public QObject {
public:
    explicit TessalStallProbe(const QString& path, QObject* parent = nullptr);
    // The probe the environment asks for, or null.
    static TessalStallProbe* fromEnvironment(QObject* parent);

private:
    void tick();

    QFile file_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTick_ = 0;
    qint64 windowStart_ = 0;
    qint64 longest_ = 0;
};

}  // namespace tessal
