#pragma once

// Makes the embedded billing page's model (TessalBillingBrowserModel) a QML type,
// `BillingBrowserModel`, so that the Billing settings page owns one for as long as it
// shows. Its constructor's defaults are the OpenAI billing page and domain.

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "TessalApp/Balances/TessalBillingBrowserModel.h"

namespace tessal {

struct TessalBillingBrowserModelType {
    Q_GADGET
    QML_FOREIGN(tessal::TessalBillingBrowserModel)
    QML_NAMED_ELEMENT(BillingBrowserModel)
};

}  // namespace tessal
