#pragma once

// The models feature as the views and the rest of the application reach it: one object
// holding its sub-models (the selection, the transfers, the manager, the composer's
// model menu, the connection operations, the feature checks, the effort and speed
// controls and the key backup). It holds pointers only; each object's behaviour is its
// own, and each is built by the application model. Main thread.

#include <QObject>

#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Models/TessalComposerControlsModel.h"
#include "TessalApp/Models/TessalKeyBackupModel.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelMenuModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

class TessalModels : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessal::TessalModelSelectionModel* selection READ selection CONSTANT)
    Q_PROPERTY(tessal::TessalModelDownloads* downloads READ downloads CONSTANT)
    Q_PROPERTY(tessal::TessalModelManagerModel* manager READ manager CONSTANT)
    Q_PROPERTY(tessal::TessalModelMenuModel* menu READ menu CONSTANT)
    Q_PROPERTY(tessal::TessalModelConnectionsModel* connections READ connections CONSTANT)
    Q_PROPERTY(tessal::TessalModelFeatureState* features READ features CONSTANT)
    Q_PROPERTY(tessal::TessalComposerControlsModel* composerControls READ composerControls CONSTANT)
    Q_PROPERTY(tessal::TessalKeyBackupModel* keyBackup READ keyBackup CONSTANT)
public:
    struct Collaborators {
        TessalModelSelectionModel* selection = nullptr;
        TessalModelDownloads* downloads = nullptr;
        TessalModelManagerModel* manager = nullptr;
        TessalModelMenuModel* menu = nullptr;
        TessalModelConnectionsModel* connections = nullptr;
        TessalModelFeatureState* features = nullptr;
        TessalComposerControlsModel* composerControls = nullptr;
        TessalKeyBackupModel* keyBackup = nullptr;
        TessalModelFeatureChecks* featureChecks = nullptr;
        TessalModelChangesGate* changesGate = nullptr;
    };

    explicit TessalModels(Collaborators collaborators, QObject* parent = nullptr);

    TessalModelSelectionModel* selection() const { return with_.selection; }
    TessalModelDownloads* downloads() const { return with_.downloads; }
    TessalModelManagerModel* manager() const { return with_.manager; }
    TessalModelMenuModel* menu() const { return with_.menu; }
    TessalModelConnectionsModel* connections() const { return with_.connections; }
    TessalModelFeatureState* features() const { return with_.features; }
    TessalComposerControlsModel* composerControls() const { return with_.composerControls; }
    TessalKeyBackupModel* keyBackup() const { return with_.keyBackup; }
    // For the application's own code: the checks of the selected model and of a
    // connection, and whether the model may change now.
    TessalModelFeatureChecks* featureChecks() const { return with_.featureChecks; }
    TessalModelChangesGate* changesGate() const { return with_.changesGate; }

private:
    Collaborators with_;
};

}  // namespace tessal
