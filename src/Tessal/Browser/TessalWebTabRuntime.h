#pragma once

// The web engine behind the website tabs the user opens: its start before the application
// object, and the owner of the one persistent tab profile. The engine's libraries are not
// linked here: the profile is made by the web module (Tessal/Web/TessalWebTabProfile.h),
// which the first website tab loads. The agent's page reader is a separate headless
// browser (TessalApp/Browser/TessalRenderedPageReader.h), never this engine. Every
// connection the engine makes goes through the tabs' checking proxy
// (TessalApp/Browser/TessalWebTabProxy.h), started here before the engine.

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {

class TessalWebTabGrants;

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
    // run (TESSAL_TEST_ALLOW_NO_SANDBOX=1), starts the tabs' proxy (which resolves names
    // with `resolution`) and adds it to QTWEBENGINE_CHROMIUM_FLAGS in place of any proxy the
    // caller named there, with the engine's preconnections that no request check sees
    // turned off, and asks for what the engine needs of the application object
    // when it loads later (a shared OpenGL context, windows drawn with OpenGL). As root
    // without the test variable, or without a proxy, the tabs stay off. `shareOpenGL` false
    // (windows drawn in software) leaves the windows' graphics interface alone.
    static Start initializeBeforeApplication(bool shareOpenGL = true,
                                             TessalWebHostResolution resolution = TessalWebHostResolution::system());
    // Whether initializeBeforeApplication() made the tabs available in this process.
    static bool isAvailable();

    // main makes one after the application object and ends it before that object, after
    // the views; while it lives it is the process's current runtime. Its end deletes the
    // profile and turns the event loop (at most 3 s) until the engine has closed the
    // profile's files, so that what a site stored just before quitting is on disk.
    TessalWebTabRuntime();
    ~TessalWebTabRuntime() override;
    TessalWebTabRuntime(const TessalWebTabRuntime&) = delete;
    TessalWebTabRuntime& operator=(const TessalWebTabRuntime&) = delete;
    // The runtime of this process, or null when there is none (view tests without tabs).
    static TessalWebTabRuntime* current();

    // The hosts the engine's pages may reach on this machine and its network, shared with
    // the proxy; null when initializeBeforeApplication() started none.
    static std::shared_ptr<TessalWebTabGrants> grants();

    // The tab profile the web module made, or null before it did.
    QObject* profile() const { return profile_; }
    // Prepares the profile's folder 0700 before the web module makes the profile; false
    // (for good) when it cannot, and then there are no tabs.
    bool prepareProfileFolder();
    // Takes the profile the web module made; it lives until this runtime ends, before the
    // application object.
    void adoptProfile(QObject* profile);
    // The profile's folder: "WebTabs" under the storage root.
    static std::filesystem::path profileDirectory();

private:
    QObject* profile_ = nullptr;
    bool failed_ = false;
};

}  // namespace tessal
