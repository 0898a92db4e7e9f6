#include "Tessal/Web/TessalWebTabProfile.h"

#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Web/TessalWebTabRequestInterceptor.h"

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
    runtime->adoptProfile(profile);
    return profile;
}

TessalWebTabRequestInterceptor* interceptorOf(QQuickWebEngineProfile* profile) {
    return profile ? profile->findChild<TessalWebTabRequestInterceptor*>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

}  // namespace tessal::web_tab_profile
