/*
 * Reads the switch through to the user defaults on each call; without defaults it reads as on and
 * writes are ignored.
 */
#include "TessalApp/Settings/TessalAutomaticSkillSetupSetting.h"

#include "Platform/UserDefaults.h"

namespace tessal {

TessalAutomaticSkillSetupSetting::TessalAutomaticSkillSetupSetting(QObject* parent)
    : TessalAutomaticSkillSetupSetting(UserDefaults::standard(), parent) {}

TessalAutomaticSkillSetupSetting::TessalAutomaticSkillSetupSetting(std::shared_ptr<UserDefaults> defaults,
                                                                   QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {}

bool TessalAutomaticSkillSetupSetting::isEnabled() const {
    return !defaults_ || defaults_->boolForKey(kKey).value_or(true);
}

void TessalAutomaticSkillSetupSetting::setEnabled(bool enabled) {
    if (!defaults_) return;
    // Read before the write, so storing true over an absent value emits nothing: the setting
    // already counted as true.
    const bool was = isEnabled();
    defaults_->setBool(kKey, enabled);
    if (was != enabled) emit changed();
}

}  // namespace tessal
