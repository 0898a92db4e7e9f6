#pragma once

// The billing web view's own persistent browser profile ("Billing"): its cookies and
// cache live in a 0700 folder under the storage root, apart from every other web view's,
// and every request passes TessalBillingRequestInterceptor. The profile (and with it the
// web engine) starts only when a billing web view asks for it. "Sign out of OpenAI
// billing" deletes the profile's cookies and cache; `holdsData` says whether there is
// anything to delete. One per QML engine.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <filesystem>

class QQuickWebEngineProfile;

namespace tessal {

class TessalBillingRequestInterceptor;

class TessalBillingWebProfile : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BillingWeb)
    QML_SINGLETON
    // The WebEngineProfile for the view (a QObject here, so the type needs no registration).
    Q_PROPERTY(QObject* profile READ profileObject CONSTANT)
    Q_PROPERTY(bool holdsData READ holdsData NOTIFY holdsDataChanged)
public:
    static constexpr const char* storageName = "Billing";

    explicit TessalBillingWebProfile(QObject* parent = nullptr);
    ~TessalBillingWebProfile() override;

    // The profile's folder: <storage root>/WebProfiles/Billing.
    static std::filesystem::path folder();

    // Made on first use; null when its folder cannot be made private.
    QQuickWebEngineProfile* profile();
    QObject* profileObject();
    bool holdsData() const { return holdsData_; }

    // Looks again whether the profile's folder holds anything (while the profile is not
    // running; a running one is followed as it changes).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void signOut();

signals:
    void holdsDataChanged();

private:
    void setHoldsData(bool holds);

    QQuickWebEngineProfile* profile_ = nullptr;
    TessalBillingRequestInterceptor* interceptor_ = nullptr;
    bool holdsData_ = false;
};

}  // namespace tessal
