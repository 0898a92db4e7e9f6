#pragma once

// The one minute clock of the transcript's task timestamps, and their words: every
// timestamp binds to `now`, which moves at each full minute, so one timer redraws them
// all (a task from 23:59 turns to "Yesterday" right after midnight). The words come from
// TessalTaskDatePresentation in the interface language and the system's time zone, with
// one set of formatters per language for the whole process.

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <map>
#include <string>

#include "Platform/DateLabels.h"

namespace tessal {

class TessalTaskClock : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TaskClock)
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
public:
    explicit TessalTaskClock(QObject* parent = nullptr);

    QDateTime now() const { return now_; }
    // "Today 14:05", "Yesterday 14:05" or the date and time of `date` seen at `reference`,
    // in `language` ("en", "tr" or "uk").
    Q_INVOKABLE QString label(const QDateTime& date, const QDateTime& reference, const QString& language);

    void setNowForTesting(const QDateTime& now);

    // Builds the formatters of `language` once the start's own events are done, so that
    // the first timestamp (a session's first task) does not build them inside its frame.
    // Called at start, on the main thread.
    static void prepare(const std::string& language);

signals:
    void nowChanged();

private:
    void tick();

    QDateTime now_;
    QTimer timer_;
};

}  // namespace tessal
