#pragma once

// What every view of one QML engine reads: the application model, the language setting,
// the named colours and the window manager, as the QML singleton `App` of the Tessal module. Set on the
// engine (`install`) before anything is loaded; one per engine, owned by its creator.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>

class QJSEngine;
class QQmlEngine;

namespace tessal {

class TessalViewContext : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    // The AppModel.
    Q_PROPERTY(QObject* model READ model CONSTANT)
    // The TessalAppLocalization.
    Q_PROPERTY(QObject* localization READ localization CONSTANT)
    // The TessalColors of the effort control.
    Q_PROPERTY(QObject* colors READ colors CONSTANT)
    // The TessalWindowManager; null where a test loads views without windows.
    Q_PROPERTY(QObject* windows READ windows NOTIFY windowsChanged)
    // The main window's TessalWorkspaceTabsPresentation; null until the window is shown.
    Q_PROPERTY(QObject* workspaceTabs READ workspaceTabs NOTIFY workspaceTabsChanged)
public:
    TessalViewContext(QObject* model, QObject* localization, QObject* parent = nullptr);

    QObject* model() const { return model_; }
    QObject* localization() const { return localization_; }
    QObject* windows() const { return windows_; }
    QObject* colors() const { return colors_; }
    void setWindows(QObject* windows);
    QObject* workspaceTabs() const { return workspaceTabs_; }
    void setWorkspaceTabs(QObject* tabs);

    // Makes this the `App` of `engine`.
    void install(QQmlEngine& engine);
    // `closed`, a sheet or view of this engine, was closed and its deletion queued: what it
    // held goes back once it is gone (TessalClosedViews.h).
    Q_INVOKABLE void releaseClosedView(QObject* closed);
    // The singleton's factory, called by the engine on first use.
    static TessalViewContext* create(QQmlEngine* engine, QJSEngine* scriptEngine);

signals:
    void windowsChanged();
    void workspaceTabsChanged();

private:
    QPointer<QObject> model_;
    QPointer<QObject> localization_;
    QPointer<QObject> windows_;
    QPointer<QObject> workspaceTabs_;
    QPointer<QQmlEngine> engine_;
    QObject* colors_ = nullptr;
};

}  // namespace tessal
