#pragma once

// The working copy behind the scheduled task editor: every field of the form, the first
// run as calendar fields in the task's own time zone (a stored zone that names none is
// shown in the system's), and the save checks in their fixed order. Nothing leaves it
// until `save` passes every check; then the whole copy goes to the save function.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "Platform/Clock.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal {

class TessalScheduledTaskEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY changed)
    // "agent", "plan" or "chat"; "once", "daily" or "weekly".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString recurrence READ recurrence WRITE setRecurrence NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
    Q_PROPERTY(int day READ day NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    Q_PROPERTY(QString timeZone READ timeZone NOTIFY changed)
    Q_PROPERTY(QString project READ project NOTIFY changed)
    Q_PROPERTY(QString modelName READ modelName NOTIFY changed)
    Q_PROPERTY(QString connection READ connection NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    using Save = std::function<bool(const TessalScheduledTask&)>;

    // `initial` edits a stored task; without it a new task starts from `definition`, or
    // from empty texts and `context`, first run five minutes from now, once, enabled.
    TessalScheduledTaskEditor(std::optional<TessalScheduledTask> initial,
                              std::optional<TessalScheduledTaskDefinition> definition,
                              TessalScheduledTaskContext context, Save save, std::shared_ptr<Clock> clock,
                              QObject* parent = nullptr);

    const TessalScheduledTask& task() const { return task_; }
    bool isNew() const { return isNew_; }
    QString title() const;
    void setTitle(const QString& title);
    QString prompt() const;
    void setPrompt(const QString& prompt);
    QString mode() const;
    void setMode(const QString& mode);
    QString recurrence() const;
    void setRecurrence(const QString& recurrence);
    bool enabled() const { return task_.progress.isEnabled; }
    void setEnabled(bool enabled);
    int year() const { return fields_.year; }
    int month() const { return fields_.month; }
    int day() const { return fields_.day; }
    int hour() const { return fields_.hour; }
    int minute() const { return fields_.minute; }
    QString timeZone() const;
    QString project() const;
    QString modelName() const;
    QString connection() const;
    QString error() const;

    // Sets the first run's date or time of day, kept in range; the instant is rebuilt in
    // the zone. A time the clocks skip moves forward by the gap; a repeated time takes its
    // first occurrence.
    Q_INVOKABLE void setDate(int year, int month, int day);
    Q_INVOKABLE void setTime(int hour, int minute);
    // Takes the project and model of the current context, keeping the chosen mode.
    Q_INVOKABLE void useCurrentContext();
    // Runs the checks in order; true when the save function stored the task.
    Q_INVOKABLE bool save();

signals:
    void changed();

private:
    void readFields();
    void rebuildStart(int year, int month, int day, int hour, int minute);
    bool fail(TessalShownText message);

    TessalScheduledTask task_;
    TessalScheduledTaskContext context_;
    Save save_;
    std::shared_ptr<Clock> clock_;
    bool isNew_ = true;
    std::optional<TessalShownText> error_;
    struct Fields {
        int year = 2001, month = 1, day = 1, hour = 0, minute = 0;
    } fields_;
};

}  // namespace tessal
