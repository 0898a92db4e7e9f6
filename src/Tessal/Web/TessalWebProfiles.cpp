/*
 * Builds the billing profile step by step and hands it to its owner, which keeps it for later
 * calls; this class holds no state. The folder is prepared before an engine profile exists, and
 * storage, interceptor and script are set before the profile is given out.
 */
#include "Tessal/Web/TessalWebProfiles.h"

#include <QQuickWebEngineProfile>
#include <QWebEngineCookieStore>

#include "Tessal/Billing/TessalBillingWebProfile.h"
#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Web/TessalBillingRequestInterceptor.h"
#include "Tessal/Web/TessalWebTabProfile.h"

namespace tessal {

QObject* TessalWebProfiles::billing(QObject* billingWeb) const {
    auto* owner = qobject_cast<TessalBillingWebProfile*>(billingWeb);
    if (!owner) return nullptr;
    if (owner->profile()) return owner->profile();
    if (!owner->preparePrivateFolder()) return nullptr;
    const auto path = TessalBillingWebProfile::folder();
    auto* profile = new QQuickWebEngineProfile;
    // The coordinator's update() compares this name and refuses an off-the-record profile, so a
    // change to either setting here makes each billing request fail.
    profile->setStorageName(QString::fromLatin1(TessalBillingWebProfile::storageName));
    profile->setOffTheRecord(false);
    profile->setPersistentStoragePath(QString::fromStdString(path.string()));
    profile->setCachePath(QString::fromStdString((path / "Cache").string()));
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
    profile->setHttpCacheType(QQuickWebEngineProfile::DiskHttpCache);
    // The profile's child, so that it outlives the profile's own end.
    profile->setUrlRequestInterceptor(new TessalBillingRequestInterceptor(TessalWebTabRuntime::grants(), profile));
    web_tab_profile::removePeerConnections(profile);
    // The second argument is how the owner clears the data; it holds a bare pointer and may run
    // only while the profile lives.
    owner->adoptProfile(profile, [profile] {
        profile->cookieStore()->deleteAllCookies();
        profile->clearHttpCache();
    });
    // Once the engine runs, a page it loads fills the cache and may set cookies.
    auto* cookies = profile->cookieStore();
    // Connected before loadAllCookies(), which signals each stored cookie, so cookies kept from an
    // earlier run are noted too.
    connect(cookies, &QWebEngineCookieStore::cookieAdded, owner, &TessalBillingWebProfile::noteData);
    cookies->loadAllCookies();
    return profile;
}

}  // namespace tessal
