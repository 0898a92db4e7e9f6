#pragma once

// The state behind the built-in engine's settings section of the connections list:
// the fields' draft of the stored settings, the open or closed section, the message
// under the fields, and saving through the connection operations. It loads the stored
// settings when it is made, and again whenever they change afterwards
// (not for the value it started from), so a save elsewhere replaces unsaved edits.

#include <QObject>
#include <QPointer>
#include <QString>

#include "ModelDomain/Providers/ModelSettings.h"
#include "TessalApp/Models/TessalModelSettingsFieldsController.h"

namespace tessal {

class TessalModelConnectionsModel;
class TessalModelFeatureChecks;
class TessalModelFeatureState;
class TessalModelManagerModel;
class TessalModelSelectionModel;

class TessalBuiltinModelSettingsSection : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessal::TessalModelSettingsFieldsController* fields READ fields CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY changed)
    // The buttons' rule: the connection may change; the fields stay editable anyway.
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
public:
    struct Collaborators {
        TessalModelSelectionModel* selection;
        TessalModelFeatureState* features;
        TessalModelFeatureChecks* featureChecks;
        TessalModelManagerModel* manager;
        TessalModelConnectionsModel* connections;
    };

    explicit TessalBuiltinModelSettingsSection(Collaborators with, QObject* parent = nullptr);
    TessalModelSettingsFieldsController* fields() { return &fields_; }
    const QString& error() const { return error_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    bool canApply() const;

    // Makes `settings` the draft; a thinking choice the current support does not offer
    // becomes Automatic, unless the support is not verified yet.
    void loadDraft(const ModelSettings& settings);
    // Reads the draft and saves it; a failure becomes the message and the draft stays.
    Q_INVOKABLE void apply();
    // Empties every field, sets thinking to Automatic and saves at once.
    Q_INVOKABLE void useDefaults();

signals:
    void changed();

private:
    TessalModelThinkingSupport currentSupport() const;
    void modelChanged();

    QPointer<TessalModelSelectionModel> selection_;
    QPointer<TessalModelFeatureChecks> featureChecks_;
    QPointer<TessalModelManagerModel> manager_;
    QPointer<TessalModelConnectionsModel> connections_;
    TessalModelSettingsFieldsController fields_;
    ModelSettings loadedSettings_;
    QString error_;
    bool expanded_ = false;
};

}  // namespace tessal
