#pragma once

// What the task overview popover shows, from one snapshot of the application model taken
// when it opens and again whenever what it shows changes (the selected chat's rows other
// than streamed text, the selection, the open folder, the composer's mode and the
// inspector's changes): the project and its changes, the created files, the latest
// reply's helpers with the working and done counts, and the chat's images newest first.
// Every action hands the snapshot back to the model, which ignores it once it no longer
// describes the screen.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal::workspace {

class TessalTaskOverviewState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TaskOverviewState)
    Q_PROPERTY(tessal::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(QString conversationID READ conversationID NOTIFY changed)
    // The project folder's name, empty without a project.
    Q_PROPERTY(QString projectName READ projectName NOTIFY changed)
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY changed)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changed)
    Q_PROPERTY(QStringList outputs READ outputs NOTIFY changed)
    // [{id, name, status}], the status of a working helper being "Stopped" once the reply
    // is no longer live.
    Q_PROPERTY(QVariantList subagents READ subagents NOTIFY changed)
    Q_PROPERTY(int workingCount READ workingCount NOTIFY changed)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY changed)
    Q_PROPERTY(bool hasResponse READ hasResponse NOTIFY changed)
    // [{id, name}], newest first.
    Q_PROPERTY(QVariantList sources READ sources NOTIFY changed)
public:
    explicit TessalTaskOverviewState(QObject* parent = nullptr);

    AppModel* appModel() const { return model_; }
    void setAppModel(AppModel* model);
    QString conversationID() const;
    QString projectName() const;
    bool hasProject() const { return snapshot_.project.path.has_value(); }
    int changeCount() const { return static_cast<int>(snapshot_.project.changes.size()); }
    QStringList outputs() const;
    QVariantList subagents() const;
    int workingCount() const;
    int doneCount() const;
    bool hasResponse() const { return snapshot_.response.has_value(); }
    QVariantList sources() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openChanges();
    Q_INVOKABLE void openFiles();
    Q_INVOKABLE void openOutput(const QString& path);
    // An empty identifier opens the reply's own activity.
    Q_INVOKABLE void openActivity(const QString& subagentID);

signals:
    void appModelChanged();
    void changed();

private:
    bool isLive() const;
    void modeMayHaveChanged();
    void inspectorChanged();
    void rowsChanged(const QList<int>& roles);

    QPointer<AppModel> model_;
    TessalTaskOverviewSnapshot snapshot_;
    ComposerMode mode_ = ComposerMode::chat;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tessal::workspace
