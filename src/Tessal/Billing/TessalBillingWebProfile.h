#pragma once

// The billing web view's own persistent browser profile ("Billing"): its cookies and
// cache live in a 0700 folder under the storage root, apart from every other web view's,
// and every request passes TessalBillingRequestInterceptor. The profile (and with it the
// web engine) is made by the web module (Tessal/Web/TessalWebProfiles.h) only when a
// billing web view asks for it; this object owns it. "Sign out of OpenAI billing"
// deletes the profile's cookies and cache; `holdsData` says whether there is anything to
// delete. One per QML engine.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <filesystem>
#include <functional>

namespace tessal {

class TessalBillingWebProfile : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BillingWeb)
    QML_SINGLETON
    Q_PROPERTY(bool holdsData READ holdsData NOTIFY holdsDataChanged)
public:
    static constexpr const char* storageName = "Billing";

    explicit TessalBillingWebProfile(QObject* parent = nullptr);
    ~TessalBillingWebProfile() override;

    // The profile's folder: <storage root>/WebProfiles/Billing.
    static std::filesystem::path folder();

    // The profile the web module made, or null before it did.
    QObject* profile() const { return profile_; }
    // Prepares the profile's folder 0700 before the web module makes the profile; false
    // when it cannot, and then nothing loads.
    bool preparePrivateFolder();
    // Takes the profile the web module made; `clearData` deletes its cookies and cache.
    void adoptProfile(QObject* profile, std::function<void()> clearData);
    // The running profile stored something (a cookie).
    void noteData() { setHoldsData(true); }
    bool holdsData() const { return holdsData_; }

    // Looks again whether the profile's folder holds anything (while the profile is not
    // running; a running one is followed as it changes).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void signOut();

signals:
    void holdsDataChanged();

private:
    void setHoldsData(bool holds);

    QObject* profile_ = nullptr;
    std::function<void()> clearData_;
    bool holdsData_ = false;
};

}  // namespace tessal
