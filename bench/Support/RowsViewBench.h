// The window of a transcript benchmark: inline QML over a plain rows model (`chatRows`), in an engine
// prepared as the application prepares it; a benchmark over the application model uses AppViewBench.h.
#pragma once

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QString>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "Tessal/Shell/TessalViewContext.h"

namespace tessal::bench {

class RowsViewBench {
public:
    // Creates `qml` (named `url` in errors) with `rows` as `chatRows`; null, with the error
    // printed, when it is no window.
    QQuickWindow* create(QStandardItemModel& rows, const char* qml, const char* url) {
        engine_.addImportPath(QStringLiteral("qrc:/"));
        engine_.rootContext()->setContextProperty(QStringLiteral("chatRows"), &rows);
        context_.install(engine_);
        QQmlComponent component(&engine_);
        component.setData(QByteArray(qml), QUrl(QString::fromLatin1(url)));
        root_.reset(component.create());
        auto* window = qobject_cast<QQuickWindow*>(root_.get());
        if (!window) std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return window;
    }

private:
    QQmlEngine engine_;
    TessalViewContext context_{nullptr, nullptr};
    std::unique_ptr<QObject> root_;
};

}  // namespace tessal::bench
