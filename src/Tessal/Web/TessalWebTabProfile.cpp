#include "Tessal/Web/TessalWebTabProfile.h"

#include <QVariant>
#include <QWebEngineScript>

#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Web/TessalWebTabRequestInterceptor.h"
#include "TessalApp/Browser/TessalPagePeerConnections.h"

namespace tessal::web_tab_profile {

QQuickWebEngineProfile* of(TessalWebTabRuntime* runtime) {
    if (!runtime || !TessalWebTabRuntime::isAvailable()) return nullptr;
    if (auto* made = qobject_cast<QQuickWebEngineProfile*>(runtime->profile())) return made;
    if (!runtime->prepareProfileFolder()) return nullptr;
    // Named and on disk: the engine's default profile keeps nothing across launches.
    auto* profile = new QQuickWebEngineProfile;
    profile->setStorageName(QStringLiteral("WebTabs"));
    profile->setOffTheRecord(false);
    const QString path = QString::fromStdString(TessalWebTabRuntime::profileDirectory().string());
    profile->setPersistentStoragePath(path);
    profile->setCachePath(path + QStringLiteral("/Cache"));
    // The profile's child, so that it outlives the profile's own end.
    profile->setUrlRequestInterceptor(new TessalWebTabRequestInterceptor(TessalWebTabRuntime::grants(), profile));
    removePeerConnections(profile);
    runtime->adoptProfile(profile);
    return profile;
}

bool removePeerConnections(QQuickWebEngineProfile* profile) {
    QWebEngineScript script;
    script.setName(QStringLiteral("tessal-page-peer-connections"));
    script.setSourceCode(QString::fromLatin1(page_peer_connections::removalScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own world: the one its scripts see.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    // The collection's type is private to the engine; its insert is reached by name.
    auto* scripts = profile->property("userScripts").value<QObject*>();
    return scripts && QMetaObject::invokeMethod(scripts, "insert", Q_ARG(QWebEngineScript, script));
}

TessalWebTabRequestInterceptor* interceptorOf(QQuickWebEngineProfile* profile) {
    return profile ? profile->findChild<TessalWebTabRequestInterceptor*>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

}  // namespace tessal::web_tab_profile
