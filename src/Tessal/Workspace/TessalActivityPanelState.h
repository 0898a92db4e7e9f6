#pragma once

// What the activity panel and its column show of the tracked reply, as QML properties:
// the Activity and Subagents sections or one helper's detail, the trail rows, the
// header's elapsed and phase lines, the result, and when to bring an entry to the top or
// follow the end. It follows the tracking selection and the tracked reply's row of the
// selected chat, nothing else. The decisions are plain functions, so that tables test them.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>

#include "TessalApp/Activity/TessalActivityTrailModel.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal::workspace {

// Whether the Subagents section shows after the selection changed from `before` to
// `after`: another reply (an absent selection counts as none), or an entry, shows
// Activity; otherwise the section stays.
bool showsSubagentsAfter(const std::optional<TessalTrackingSelection>& before,
                         const std::optional<TessalTrackingSelection>& after, bool showsSubagents);
// Whether a new last entry brings the end into view: only while the work runs and the
// selection names no entry.
bool followsEnd(ResponseActivity::State state, const std::optional<TessalTrackingSelection>& selection);
// Whether the header counts the time: the work runs, a selection and a chat exist, and
// the reply is still live.
bool isHeaderLive(ResponseActivity::State state, bool hasSelection, bool hasSelectedChat, bool responseLive);

class TessalActivityPanelState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ActivityPanelState)
    Q_PROPERTY(tessal::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(bool showsSubagents READ showsSubagents WRITE setShowsSubagents NOTIFY changed)
    Q_PROPERTY(bool hasActivity READ hasActivity NOTIFY changed)
    Q_PROPERTY(bool isSubagentDetail READ isSubagentDetail NOTIFY changed)
    // Helpers of the tracked reply: [{id, name, status, prompt, symbol}].
    Q_PROPERTY(QVariantList subagents READ subagents NOTIFY changed)
    Q_PROPERTY(int subagentCount READ subagentCount NOTIFY changed)
    Q_PROPERTY(QString workerName READ workerName NOTIFY changed)
    Q_PROPERTY(QString workerModel READ workerModel NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool showsResult READ showsResult NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool headerLive READ headerLive NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    // Recomputed on every read: bind it to a tick while headerLive holds.
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY changed)
    // How many helpers the tracked activity lists (for the link).
    Q_PROPERTY(int helperCount READ helperCount NOTIFY changed)
    Q_PROPERTY(tessal::TessalActivityTrailModel* trail READ trail CONSTANT)
public:
    explicit TessalActivityPanelState(QObject* parent = nullptr);

    AppModel* appModel() const { return model_; }
    void setAppModel(AppModel* model);
    bool showsSubagents() const { return showsSubagents_; }
    void setShowsSubagents(bool shows);
    bool hasActivity() const { return activity_.has_value(); }
    bool isSubagentDetail() const { return subagent_.has_value(); }
    QVariantList subagents() const;
    int subagentCount() const;
    QString workerName() const;
    QString workerModel() const;
    QString prompt() const;
    QString summary() const;
    bool showsResult() const;
    bool failed() const;
    bool headerLive() const;
    QString phase() const;
    QString elapsed() const;
    int helperCount() const;
    TessalActivityTrailModel* trail() { return &trail_; }

    // Back to the tracked reply's own log.
    Q_INVOKABLE void openParent();
    Q_INVOKABLE void openSubagent(const QString& id);
    Q_INVOKABLE void close();
    // Re-reads the model (the views call it when the model says something changed).
    Q_INVOKABLE void update();

signals:
    void appModelChanged();
    void changed();
    // Bring the trail row `row` to the top of the column.
    void scrollToRow(int row);
    // Bring the end of the column into view.
    void followEnd();

private:
    void selectionChanged();
    void rowsChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles);

    QPointer<AppModel> model_;
    bool showsSubagents_ = false;
    std::optional<TessalTrackingSelection> selection_;
    std::optional<ChatMessage> message_;
    std::optional<TessalSubagentActivity> subagent_;
    std::optional<ResponseActivity> activity_;
    std::optional<Uuid> lastEntryID_;
    TessalActivityTrailModel trail_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tessal::workspace
