#pragma once

// The state of one project editor sheet: the name and source folders being edited, the
// two gates that decide what may change now, and its save and removal. It loads the
// project once, keeps the edits until a save, and hands them to the application model,
// whose refusal text it shows. `canEditFolders` and `canSave` follow the model's state.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {

class TessalSidebarProjectEditor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SidebarProjectEditor)
    Q_PROPERTY(tessal::AppModel* appModel READ appModel WRITE setAppModel NOTIFY gatesChanged)
    Q_PROPERTY(QString projectPath READ projectPath WRITE setProjectPath NOTIFY gatesChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QStringList sourceFolders READ sourceFolders NOTIFY sourceFoldersChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY gatesChanged)
    Q_PROPERTY(bool canEditFolders READ canEditFolders NOTIFY gatesChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY gatesChanged)
    Q_PROPERTY(bool canRemoveProject READ canRemoveProject NOTIFY gatesChanged)
    // The model's own gate, without this editor's saving: the busy hint shows while false.
    Q_PROPERTY(bool foldersAvailable READ foldersAvailable NOTIFY gatesChanged)

public:
    explicit TessalSidebarProjectEditor(QObject* parent = nullptr);

    AppModel* appModel() const { return model_; }
    void setAppModel(AppModel* model);
    QString projectPath() const { return projectPath_; }
    void setProjectPath(const QString& path);
    QString name() const { return name_; }
    void setName(const QString& name);
    QStringList sourceFolders() const { return sourceFolders_; }
    QString error() const { return error_ ? QString::fromStdString(error_->text()) : QString(); }
    bool isSaving() const { return isSaving_; }
    bool canEditFolders() const;
    bool canSave() const;
    bool canRemoveProject() const;
    bool foldersAvailable() const;

    // The name and folders as stored, the first time only.
    Q_INVOKABLE void load();
    // Asks the folder chooser; folders chosen after the project became busy are dropped.
    Q_INVOKABLE void addFolders();
    Q_INVOKABLE void removeFolder(const QString& path);
    // True when saved (the sheet closes); otherwise the error shows.
    Q_INVOKABLE bool save();
    Q_INVOKABLE bool removeProject();

    // Each path lexically standardised (no "." or "..", no trailing "/"), kept once at
    // its first place.
    static QStringList uniqueFolders(const QStringList& folders);

signals:
    void nameChanged();
    void sourceFoldersChanged();
    void errorChanged();
    void gatesChanged();

private:
    void setSourceFolders(QStringList folders);
    void setError(std::optional<TessalShownText> error);
    // The model's refusal when this call set one (the banner then gets `before` back),
    // else the sentence of `key`; made when shown, so that it follows the language.
    TessalShownText failureText(const char* key, const char* fallback,
                                const std::optional<TessalWorkspaceError>& before) const;

    QPointer<AppModel> model_;
    QMetaObject::Connection sidebarConnection_;
    QMetaObject::Connection workspaceConnection_;
    QMetaObject::Connection actionsConnection_;
    QString projectPath_;
    QString name_;
    QStringList sourceFolders_;
    QStringList originalSourceFolders_;
    std::optional<TessalShownText> error_;
    bool hasLoadedProject_ = false;
    bool isSaving_ = false;
};

}  // namespace tessal
