// The window of a transcript benchmark: inline QML over a plain rows model (`chatRows`), in an engine
// prepared as the application prepares it; a benchmark over the application model uses AppViewBench.h.
#pragma once

#include <time.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "Tessal/Shell/TessalViewContext.h"

namespace tessal::bench {

// The main thread's processor time in milliseconds, which a busy machine does not inflate.
inline double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The application, which notes the processor time of the longest event the main thread
// handled (with all it sent on from there) since the last `takeLongestEvent`: the stall a
// user would see on an idle machine, whatever else runs on this one.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        const double start = depth_++ == 0 ? threadMilliseconds() : 0;
        const bool handled = QGuiApplication::notify(receiver, event);
        if (--depth_ == 0) longestEvent_ = std::max(longestEvent_, threadMilliseconds() - start);
        return handled;
    }
    double takeLongestEvent() {
        const double longest = longestEvent_;
        longestEvent_ = 0;
        return longest;
    }

private:
    int depth_ = 0;
    double longestEvent_ = 0;
};

class RowsViewBench {
public:
    // Creates `qml` (named `url` in errors) with `rows` as `chatRows`; null, with the error
    // printed, when it is no window. The window builds the rows beyond the screen between its
    // frames, as the application's windows do under its application engine.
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
        engine_.setIncubationController(window->incubationController());
        return window;
    }

private:
    QQmlEngine engine_;
    TessalViewContext context_{nullptr, nullptr};
    std::unique_ptr<QObject> root_;
};

}  // namespace tessal::bench
