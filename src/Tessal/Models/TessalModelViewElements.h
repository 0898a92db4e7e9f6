#pragma once

// The model manager's controllers as the views create them, one per section on
// screen: the import by link (ModelSourceController) and the built-in engine's settings
// (BuiltinModelSettingsController), whose fields are a ModelSettingsFields.

#include <QtQml/qqmlregistration.h>

#include "TessalApp/Models/TessalBuiltinModelSettingsSection.h"
#include "TessalApp/Models/TessalModelSourceSection.h"

namespace tessal {

class TessalModelSourceSectionElement : public TessalModelSourceSection {
    Q_OBJECT
    QML_NAMED_ELEMENT(ModelSourceController)
public:
    using TessalModelSourceSection::TessalModelSourceSection;
};

class TessalBuiltinModelSettingsSectionElement : public TessalBuiltinModelSettingsSection {
    Q_OBJECT
    QML_NAMED_ELEMENT(BuiltinModelSettingsController)
public:
    using TessalBuiltinModelSettingsSection::TessalBuiltinModelSettingsSection;
};

}  // namespace tessal
