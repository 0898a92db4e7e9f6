#include "Tessal/Shell/TessalClosedViews.h"

#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <stop_token>

#include "Platform/FreedMemory.h"
#include "Platform/MainExecutor.h"

namespace tessal::closed_views {
namespace {

void trim(QQmlEngine* engine) {
    engine->collectGarbage();
    // The collection queues the deletion of what only scripts held, and that holds types
    // too: they are dropped a turn later.
    QTimer::singleShot(0, engine, [engine] {
        engine->trimComponentCache();
        // The trim walks every heap under its lock, so it is not the main thread's.
        startDetachedWork(std::stop_token{}, [] { freed_memory::returnToSystem(); });
    });
}

}  // namespace

void release(QQmlEngine& engine, QObject* closed) {
    QQmlEngine* views = &engine;
    // A turn after the deletion: the types are in use until the objects made from them,
    // their children included, are gone, and the deletion may queue that of others.
    const auto afterwards = [views] { QTimer::singleShot(0, views, [views] { trim(views); }); };
    if (closed)
        QObject::connect(closed, &QObject::destroyed, views, afterwards);
    else
        afterwards();
}

}  // namespace tessal::closed_views
