#pragma once

// SIGTERM and SIGINT as a Qt signal on the main thread: the process blocks them in every
// thread (`blockTerminationSignals`, called in main before any thread starts) and reads
// them from a signalfd that the event loop watches. Nothing else handles these signals.

#include <QObject>

class QSocketNotifier;

namespace tessal {

class TessalSignalWatcher : public QObject {
    Q_OBJECT
public:
    // Blocks SIGTERM and SIGINT in the calling thread, and so in every thread started
    // after it; child processes get a clear mask from Platform/Subprocess.
    static void blockTerminationSignals();

    explicit TessalSignalWatcher(QObject* parent = nullptr);
    ~TessalSignalWatcher() override;

    // Whether the signalfd could be opened; without it the default actions apply.
    bool isWatching() const { return descriptor_ >= 0; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tessal
