#pragma once

// The web engine behind the website tabs the user opens: its start before the application
// object, the one persistent tab profile in a private folder under the storage root, and
// the request interceptor on that profile. Nothing is loaded and no web process starts
// until the first website tab asks for the profile. The agent's page reader is a separate
// headless browser (TessalApp/Browser/TessalRenderedPageReader.h), never this engine.

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

class QQuickWebEngineProfile;

namespace tessal {

class TessalWebTabRequestInterceptor;

class TessalWebTabRuntime : public QObject {
    Q_OBJECT
public:
    // What the start decided, for the log and the tests.
    struct Start {
        bool available = false;
        bool sandboxDisabled = false;
        // Why the tabs cannot run, when they cannot.
        QString problem;
    };

    // Call once, before the application object: turns the sandbox off only for a root test
    // run (TESSAL_TEST_ALLOW_NO_SANDBOX=1), keeps QTWEBENGINE_CHROMIUM_FLAGS as the caller set
    // them, and initialises the engine. As root without the test variable the tabs stay off,
    // since the engine refuses to run so. `shareOpenGL` false (windows drawn in software)
    // leaves out the shared OpenGL context, which would load the GPU driver for nothing.
    static Start initializeBeforeApplication(bool shareOpenGL = true);
    // Whether initializeBeforeApplication() made the tabs available in this process.
    static bool isAvailable();

    // main makes one after the application object and ends it before that object, after
    // the views; while it lives it is the process's current runtime.
    TessalWebTabRuntime();
    ~TessalWebTabRuntime() override;
    TessalWebTabRuntime(const TessalWebTabRuntime&) = delete;
    TessalWebTabRuntime& operator=(const TessalWebTabRuntime&) = delete;
    // The runtime of this process, or null when there is none (view tests without tabs).
    static TessalWebTabRuntime* current();

    // The persistent tab profile, made on first call: its folder is prepared 0700 first.
    // Null when the tabs are not available or the folder cannot be prepared.
    QQuickWebEngineProfile* profile();
    // The profile's folder: "WebTabs" under the storage root.
    static std::filesystem::path profileDirectory();

private:
    QQuickWebEngineProfile* profile_ = nullptr;
    std::unique_ptr<TessalWebTabRequestInterceptor> interceptor_;
    bool failed_ = false;
};

}  // namespace tessal
