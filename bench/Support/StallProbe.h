// How long the main thread stalled, measured by how late a 4 ms precise timer fired.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>

namespace tessal::bench {

// The main thread's longest stall since the last `take`: how late a 4 ms timer fired.
class StallProbe {
public:
    StallProbe() {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(4);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            if (last_ >= 0) longest_ = std::max(longest_, now - last_ - 4);
            last_ = now;
        });
        timer_.start();
    }
    qint64 take() {
        const qint64 longest = longest_;
        longest_ = 0;
        return longest;
    }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

}  // namespace tessal::bench
