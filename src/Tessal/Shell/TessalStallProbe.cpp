/*
 * Measures main-thread stalls by comparing the gap between timer ticks with the interval, and
 * appends the worst excess to a file about once a second.
 */
#include "Tessal/Shell/TessalStallProbe.h"

#include <QDateTime>

namespace tessal {

namespace {
constexpr int intervalMs = 4;
}

TessalStallProbe::TessalStallProbe(const QString& path, QObject* parent) : QObject(parent), file_(path) {
    file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
}

TessalStallProbe* TessalStallProbe::fromEnvironment(QObject* parent) {
    const QString path = qEnvironmentVariable("TESSAL_STALL_PROBE");
    return path.isEmpty() ? nullptr : new TessalStallProbe(path, parent);
}

void TessalStallProbe::tick() {
    const qint64 now = clock_.elapsed();
    // The first tick has no predecessor to compare with. Ticks at 100 and 130 ms give 30 - 4 = 26
    // ms of delay; an early tick gives a negative value, which the maximum drops.
    if (lastTick_ > 0) longest_ = std::max(longest_, now - lastTick_ - intervalMs);
    lastTick_ = now;
    if (now - windowStart_ >= 1000) {
        file_.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' + QByteArray::number(longest_) +
                    '\n');
        windowStart_ = now;
        longest_ = 0;
    }
}

}  // namespace tessal
