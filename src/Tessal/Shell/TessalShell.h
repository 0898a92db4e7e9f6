#pragma once

// The application's views: one QML engine that refuses network access, the view context
// it gives every view, the window manager and the main window's start task, wired to the
// application model and the delegate. The executable and the start-up benchmark build
// the same shell; the process-wide parts (signals, single instance) stay in main.

#include <QQmlApplicationEngine>
#include <memory>

#include "Tessal/Shell/TessalModalKeyHandover.h"
#include "Tessal/Shell/TessalQtTranslations.h"
#include "Tessal/Shell/TessalRefusingNetworkAccess.h"
#include "Tessal/Shell/TessalSheetClosing.h"
#include "Tessal/Shell/TessalStartTask.h"
#include "Tessal/Shell/TessalTransientPlacement.h"
#include "Tessal/Shell/TessalViewContext.h"
#include "Tessal/Shell/TessalWindowManager.h"

namespace tessal {

class AppModel;
class TessalWorkspaceTabsPresentation;
class TessalAppDelegate;
class TessalAppLocalization;

class TessalShell {
public:
    // A new engine that has begun to load the main window's types on its loader thread,
    // so that the loading runs while the caller builds the application model. Main thread,
    // after the application object.
    static std::unique_ptr<QQmlApplicationEngine> startEngine();

    TessalShell(std::unique_ptr<QQmlApplicationEngine> engine, AppModel& model, TessalAppLocalization& localization,
                TessalAppDelegate& delegate);
    TessalShell(AppModel& model, TessalAppLocalization& localization, TessalAppDelegate& delegate)
        : TessalShell(startEngine(), model, localization, delegate) {}
    ~TessalShell();
    TessalShell(const TessalShell&) = delete;
    TessalShell& operator=(const TessalShell&) = delete;

    QQmlApplicationEngine& engine() { return *engine_; }
    TessalWindowManager& windows() { return *windows_; }
    TessalStartTask& startTask() { return startTask_; }
    // The workspace tabs of the main window, made when it is first shown.
    TessalWorkspaceTabsPresentation* tabs() const { return tabs_.get(); }

    // Prepares a QML engine as the application's: the refusing network access, the
    // module's import path, `context` as its `App` and the chats' images of its model.
    // Tests prepare their engines so.
    static void prepareEngine(QQmlEngine& engine, QQmlNetworkAccessManagerFactory& network, TessalViewContext& context);

private:
    // The factory and the context outlive the engine; the windows go before it.
    TessalRefusingNetworkAccessFactory network_;
    TessalViewContext context_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<TessalWindowManager> windows_;
    TessalQtTranslations qtTranslations_;
    TessalStartTask startTask_;
    // Counts the main window's showings and hidings: a start waiting for a frame runs only
    // for the showing that asked for it.
    unsigned showings_ = 0;
    std::unique_ptr<TessalWorkspaceTabsPresentation> tabs_;
    TessalTransientPlacement transientPlacement_;
    TessalModalKeyHandover modalKeys_;
    TessalSheetClosing sheetClosing_;
};

}  // namespace tessal
