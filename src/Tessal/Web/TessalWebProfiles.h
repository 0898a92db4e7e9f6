#pragma once

// The web views' profiles, for the QML of the web module: the billing browser's profile
// is made here, on the first billing web view, and handed to TessalBillingWebProfile
// (BillingWeb), which owns it. The website tabs' profile comes through their coordinator
// (TessalWorkspaceWebCoordinator).

#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace tessal {

class TessalWebProfiles : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WebProfiles)
    QML_SINGLETON
public:
    using QObject::QObject;

    // The Billing profile of `billingWeb` (the BillingWeb singleton), made on first call:
    // persistent cookies and disk cache in its private folder, every request through
    // TessalBillingRequestInterceptor. Null when the folder cannot be made private.
    Q_INVOKABLE QObject* billing(QObject* billingWeb) const;
};

}  // namespace tessal
