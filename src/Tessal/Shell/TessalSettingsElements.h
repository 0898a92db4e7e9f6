#pragma once

// The settings pages' own models as the views create them, one per page.

#include <QtQml/qqmlregistration.h>

#include "TessalApp/Settings/TessalAutomaticSkillSetupSetting.h"
#include "TessalApp/Settings/TessalComputerControlSettings.h"
#include "TessalApp/Settings/TessalOfficeSetupCheck.h"

namespace tessal {

class TessalOfficeSetupCheckElement : public TessalOfficeSetupCheck {
    Q_OBJECT
    QML_NAMED_ELEMENT(OfficeSetupCheck)
public:
    explicit TessalOfficeSetupCheckElement(QObject* parent = nullptr) : TessalOfficeSetupCheck(parent) {}
};

class TessalAutomaticSkillSetupElement : public TessalAutomaticSkillSetupSetting {
    Q_OBJECT
    QML_NAMED_ELEMENT(AutomaticSkillSetupSetting)
public:
    explicit TessalAutomaticSkillSetupElement(QObject* parent = nullptr) : TessalAutomaticSkillSetupSetting(parent) {}
};

class TessalComputerControlSettingsElement : public TessalComputerControlSettings {
    Q_OBJECT
    QML_NAMED_ELEMENT(ComputerControlSettings)
public:
    explicit TessalComputerControlSettingsElement(QObject* parent = nullptr) : TessalComputerControlSettings(parent) {}
};

}  // namespace tessal
