// The window of a transcript benchmark: inline QML over a plain rows model (`chatRows`), in an engine
// prepared as the application prepares it; a benchmark over the application model uses AppViewBench.h.
#pragma once

#include <time.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QString>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Tessal/Shell/TessalFrameClock.h"
#include "Tessal/Shell/TessalViewContext.h"

namespace tessal::bench {

// The main thread's processor time in milliseconds, which a busy machine does not inflate.
inline double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The whole process's processor time in milliseconds, its other threads included.
inline double processMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The application, which notes the processor time of the longest event the main thread
// handled (with all it sent on from there) since the last `takeLongestEvent`: the stall a
// user would see on an idle machine, whatever else runs on this one.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    // An event the main thread handled for 1 ms or more, while `recordDeliveries` is on.
    struct Delivery {
        // Nanoseconds on `clock` when it began, and its wall and processor milliseconds.
        qint64 start = 0;
        double wall = 0;
        double processor = 0;
        QByteArray receiver;
        QEvent::Type type = QEvent::None;
    };

    bool notify(QObject* receiver, QEvent* event) override {
        // Only the main thread's: a worker's event, counted in the same depth, would time the
        // main thread's processor against the worker's.
        if (QThread::currentThread() != thread()) return QGuiApplication::notify(receiver, event);
        const bool outermost = depth_++ == 0;
        const double start = outermost ? threadMilliseconds() : 0;
        const qint64 wallStart = outermost && recording_ ? clock_.nsecsElapsed() : 0;
        const QEvent::Type type = event->type();
        // Named before it is handled, which may delete it.
        const char* name = outermost && recording_ && receiver ? receiver->metaObject()->className() : "";
        const bool handled = QGuiApplication::notify(receiver, event);
        if (--depth_ == 0) {
            const double processor = threadMilliseconds() - start;
            longestEvent_ = std::max(longestEvent_, processor);
            const double wall = recording_ ? static_cast<double>(clock_.nsecsElapsed() - wallStart) / 1e6 : 0;
            if (recording_ && wall >= 1.0) deliveries_.push_back({wallStart, wall, processor, QByteArray(name), type});
        }
        return handled;
    }
    double takeLongestEvent() {
        const double longest = longestEvent_;
        longestEvent_ = 0;
        return longest;
    }
    // Notes the deliveries of 1 ms or more from now on, timed on `clock`.
    void recordDeliveries(const QElapsedTimer& clock) {
        clock_ = clock;
        recording_ = true;
    }
    const std::vector<Delivery>& deliveries() const { return deliveries_; }

private:
    int depth_ = 0;
    double longestEvent_ = 0;
    bool recording_ = false;
    QElapsedTimer clock_;
    std::vector<Delivery> deliveries_;
};

class RowsViewBench {
public:
    // Creates `qml` (named `url` in errors) with `rows` as `chatRows`; null, with the error
    // printed, when it is no window. The rows beyond the screen are built between frames as
    // in the application: by the frame clock's slices where it runs, else by the window's.
    QQuickWindow* create(QStandardItemModel& rows, const char* qml, const char* url) {
        engine_.addImportPath(QStringLiteral("qrc:/"));
        engine_.rootContext()->setContextProperty(QStringLiteral("chatRows"), &rows);
        context_.install(engine_);
        QQmlComponent component(&engine_);
        component.setData(QByteArray(qml), QUrl(QString::fromLatin1(url)));
        root_.reset(component.create());
        auto* window = qobject_cast<QQuickWindow*>(root_.get());
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return nullptr;
        }
        if (!TessalFrameClock::buildsFor(engine_)) engine_.setIncubationController(window->incubationController());
        return window;
    }

private:
    QQmlEngine engine_;
    TessalViewContext context_{nullptr, nullptr};
    std::unique_ptr<QObject> root_;
};

}  // namespace tessal::bench
