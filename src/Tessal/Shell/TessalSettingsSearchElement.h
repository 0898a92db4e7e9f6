#pragma once

// TessalSettingsSearch as the views create it: one per settings view.

#include <QtQml/qqmlregistration.h>

#include "TessalApp/Settings/TessalSettingsSearch.h"

namespace tessal {

class TessalSettingsSearchElement : public TessalSettingsSearch {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsSearch)
public:
    using TessalSettingsSearch::TessalSettingsSearch;
};

}  // namespace tessal
