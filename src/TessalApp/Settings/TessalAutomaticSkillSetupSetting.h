#pragma once

// Whether a Work task sets up the built-in document skills it needs: the Boolean under
// "automaticallySetUpSkills" in the user defaults; absent or not a Boolean counts as on.
// The Plugins settings page shows it as one switch.

#include <QObject>
#include <memory>

namespace tessal {

class UserDefaults;

class TessalAutomaticSkillSetupSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY changed)
public:
    static constexpr const char* kKey = "automaticallySetUpSkills";

    // Over the standard user defaults unless given others.
    explicit TessalAutomaticSkillSetupSetting(QObject* parent = nullptr);
    TessalAutomaticSkillSetupSetting(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    bool isEnabled() const;
    void setEnabled(bool enabled);

signals:
    void changed();

private:
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace tessal
