#pragma once

// The application's windows over one QML engine: the single main window, one
// conversation window per conversation identifier, and the settings window. Views ask
// it to open windows and to quit (the `App.windows` of the views); it creates each
// window from the module's resources on first use, brings an open one to the front, and
// destroys conversation and settings windows when they close. Main thread only.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>

class QQmlEngine;

namespace tessal {

class TessalWindowManager : public QObject {
    Q_OBJECT
public:
    explicit TessalWindowManager(QQmlEngine& engine, QObject* parent = nullptr);
    ~TessalWindowManager() override;

    // Begins to load the main window's types on `engine`'s loader thread; the window made
    // later on that engine waits only for what is left.
    static void startLoadingMainWindow(QQmlEngine& engine);

    QQuickWindow* mainWindow() const { return main_; }
    QQuickWindow* settingsWindow() const { return settings_; }
    QQuickWindow* conversationWindow(const QString& conversationID) const;
    QStringList conversationWindowIDs() const;
    // Why the last window could not be loaded (the QML errors), or empty.
    const QString& loadFailure() const { return loadFailure_; }

    // Shows the main window (created and centred the first time), raised and active;
    // false when its view could not be loaded.
    Q_INVOKABLE bool showMainWindow();
    // Settings and conversation windows open centred over the main window the first time
    // (a second conversation window a step lower and to the right of the one before),
    // over the screen's middle while the main window is hidden.
    Q_INVOKABLE void openSettings();
    // Opens, or brings to the front, the window of `conversationID`; a text that is no
    // conversation identifier opens the empty window.
    Q_INVOKABLE void openConversation(const QString& conversationID);
    // The Quit command; the delegate decides what happens.
    Q_INVOKABLE void requestQuit();

signals:
    void mainWindowShown();
    void mainWindowHidden();
    void quitRequested();

private:
    QQuickWindow* createWindow(const QUrl& url, const QVariantMap& properties);
    void centre(QQuickWindow& window);
    // Centred over the visible main window, moved `offset` pixels right and down.
    void placeOverMain(QQuickWindow& window, int offset);
    void present(QQuickWindow& window);
    // Destroys `window` once it is hidden (closed), forgetting it with `forget`.
    template <typename Forget>
    void destroyWhenClosed(QQuickWindow* window, Forget forget);

    QQmlEngine& engine_;
    QString loadFailure_;
    QPointer<QQuickWindow> main_;
    QPointer<QQuickWindow> settings_;
    std::map<QString, QPointer<QQuickWindow>> conversations_;
};

}  // namespace tessal
