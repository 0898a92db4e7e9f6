#pragma once

// The model manager's controllers as the views create them, one per section on
// screen: the built-in engine's settings (BuiltinModelSettingsController), whose fields
// are a ModelSettingsFields.

#include <QtQml/qqmlregistration.h>

#include "TessalApp/Models/TessalBuiltinModelSettingsSection.h"

namespace tessal {

class TessalBuiltinModelSettingsSectionElement : public TessalBuiltinModelSettingsSection {
    Q_OBJECT
    QML_NAMED_ELEMENT(BuiltinModelSettingsController)
public:
    using TessalBuiltinModelSettingsSection::TessalBuiltinModelSettingsSection;
};

}  // namespace tessal
