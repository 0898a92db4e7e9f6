#pragma once

// What the project inspector's views read of the application model, as QML properties:
// the selected tab, the changes, the file rows of the search text, the preview, and the
// recorded development output with its incremental signals. It follows the inspector's
// own changes and the workspace's (and the foreground run only for the Revert gate), so
// that a streamed reply never rebuilds the change list.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "Tessal/Workspace/TessalProjectFileRows.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal::workspace {

class TessalInspectorView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(InspectorView)
    Q_PROPERTY(tessal::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    // "Files", "Changes" or "Activity".
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changed)
    // [{path, before (absent for an added file), after, unifiedDiff}].
    Q_PROPERTY(QVariantList changes READ changes NOTIFY changed)
    Q_PROPERTY(QString selectedChangePath READ selectedChangePath WRITE setSelectedChangePath NOTIFY changed)
    Q_PROPERTY(bool canRevert READ canRevert NOTIFY revertGateChanged)
    Q_PROPERTY(tessal::workspace::TessalProjectFileRows* files READ files CONSTANT)
    // Every listed file, not only the matching ones.
    Q_PROPERTY(int fileCount READ fileCount NOTIFY changed)
    // The open folder's last component, empty without one.
    Q_PROPERTY(QString folderName READ folderName NOTIFY changed)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY changed)
    Q_PROPERTY(QString previewText READ previewText NOTIFY changed)
    Q_PROPERTY(bool showTerminal READ showTerminal WRITE setShowTerminal NOTIFY changed)
    Q_PROPERTY(bool showsDevelopmentOutput READ showsDevelopmentOutput NOTIFY changed)
public:
    explicit TessalInspectorView(QObject* parent = nullptr);

    AppModel* appModel() const { return model_; }
    void setAppModel(AppModel* model);

    QString tab() const;
    void setTab(const QString& tab);
    int changeCount() const;
    QVariantList changes() const { return changes_; }
    QString selectedChangePath() const;
    void setSelectedChangePath(const QString& path);
    bool canRevert() const;
    TessalProjectFileRows* files() { return &files_; }
    int fileCount() const;
    QString folderName() const;
    QString previewPath() const;
    QString previewText() const;
    bool showTerminal() const;
    void setShowTerminal(bool show);
    bool showsDevelopmentOutput() const;

    Q_INVOKABLE void revert(const QString& path);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openFile(const QString& path);
    // Back from the preview: the path first, then the text.
    Q_INVOKABLE void closePreview();
    Q_INVOKABLE QString terminalText() const;
    // Only the shown recording is cleared.
    Q_INVOKABLE void clearTerminal();
    Q_INVOKABLE int eventCount() const;
    // {id, kind, message, tool, path, command}.
    Q_INVOKABLE QVariantMap eventAt(int index) const;

signals:
    void appModelChanged();
    void changed();
    void revertGateChanged();
    void terminalOutputAppended(const QString& text);
    void terminalOutputTrimmed(int characters, const QString& replacement);
    void terminalOutputReset();
    void developmentEventAppended();
    void developmentEventsDroppedFront(int count);
    void developmentEventsReset();

private:
    void inspectorChanged();
    void refilter();

    QPointer<AppModel> model_;
    QVariantList changes_;
    std::vector<DevelopmentChange> shownChanges_;
    std::string lastQuery_;
    bool canRevert_ = false;
    TessalProjectFileRows files_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tessal::workspace
