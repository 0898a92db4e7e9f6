#pragma once

// The composer's effort and response-speed controls: what the "Model, effort, and speed"
// popover shows and the changes it makes (effort by place, step and level; Standard or
// Fast, saved into the active connection), and the draft's task file name and connection
// kind the composer shows. Main thread only.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/TessalResponseSpeed.h"
#include "TessalApp/Basics/TessalAnnouncedValues.h"
#include "TessalApp/Models/TessalComposerControlsHost.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

class MainExecutor;
class ModelProvider;
class TessalComposerModel;
class TessalModelChangesGate;
class TessalModelDownloads;
class TessalQuitState;

class TessalComposerControlsModel : public QObject {
    Q_OBJECT
    // effortState(), responseSpeedState(), draftTaskFilename() and isBuiltinConnectionActive()
    // as last read, each announced only when it changed.
    Q_PROPERTY(QVariantMap effort READ effort NOTIFY effortStateChanged)
    Q_PROPERTY(QVariantMap responseSpeed READ responseSpeed NOTIFY responseSpeedStateChanged)
    Q_PROPERTY(QString draftTaskFilename READ announcedDraftTaskFilename NOTIFY draftTaskFilenameChanged)
    Q_PROPERTY(bool builtinConnectionActive READ announcedBuiltinConnectionActive NOTIFY builtinConnectionActiveChanged)
public:
    using KeyReader = TessalModelSelectionModel::KeyReader;
    using ProviderBuilder = std::function<std::shared_ptr<ModelProvider>(const ModelConnectionProfile&)>;

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalComposerModel* composer = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalModelDownloads* modelDownloads = nullptr;
        TessalModelFeatureState* modelFeatures = nullptr;
        // Followed with the composer, the selection and the transfers; the draft's file name
        // also needs `refresh` when the development workspace changes.
        TessalModelChangesGate* modelChanges = nullptr;
        TessalQuitState* quit = nullptr;
    };

    TessalComposerControlsModel(TessalComposerControlsHost& host, Collaborators collaborators,
                                QObject* parent = nullptr);

    // Refused (false) while the model selection may not change or a transfer runs.
    bool canChangeEffort() const;
    bool selectDevelopmentEffort(AgentEffort effort);
    // {effort, title, description, position, canChange, summary, toolTip}
    Q_INVOKABLE QVariantMap effortState() const;
    Q_INVOKABLE bool selectEffortAt(double position);
    Q_INVOKABLE bool stepEffort(int steps);
    Q_INVOKABLE bool selectEffort(const QString& raw);
    // The slider place under a pointer at `x` on a slider `width` wide showing `shown`.
    Q_INVOKABLE double effortPositionAt(double width, double x, double shown) const;

    // {effective, standardEnabled, fastEnabled, caption, connectionError, selectionKey}
    Q_INVOKABLE QVariantMap responseSpeedState() const;
    // The choice saves the active connection; its answer comes by `responseSpeedSelected`.
    // Without a builder the key is read off the main thread (by `readKey` when given,
    // else by the host's reader).
    Q_INVOKABLE bool canSelectResponseSpeed() const;
    Q_INVOKABLE void selectResponseSpeed(const QString& speed);
    void selectResponseSpeed(TessalResponseSpeed speed, ProviderBuilder providerBuilder = nullptr,
                             std::optional<KeyReader> readKey = std::nullopt);

    // The name of the file a long draft is attached as; empty when it goes as text.
    QString draftTaskFilename() const;
    bool isBuiltinConnectionActive() const;

    QVariantMap effort() const { return announced(effortValue).toMap(); }
    QVariantMap responseSpeed() const { return announced(responseSpeedValue).toMap(); }
    QString announcedDraftTaskFilename() const { return announced(draftTaskFilenameValue).toString(); }
    bool announcedBuiltinConnectionActive() const { return announced(builtinConnectionActiveValue).toBool(); }
    // Reads the announced values again and announces the ones that changed (a value never
    // asked for is not read).
    void refresh();

signals:
    void effortStateChanged();
    void responseSpeedStateChanged();
    void draftTaskFilenameChanged();
    void builtinConnectionActiveChanged();
    void responseSpeedSelected(bool accepted);

private:
    enum Value { effortValue, responseSpeedValue, draftTaskFilenameValue, builtinConnectionActiveValue, valueCount };
    QVariant current(Value which) const;
    const QVariant& announced(Value which) const;

    bool saveResponseSpeed(const ModelConnectionProfile& updated, const TessalModelFeatureSelection& previous,
                           std::shared_ptr<ModelProvider> provider, std::exception_ptr failure);

    TessalComposerControlsHost& host_;
    Collaborators with_;
    std::uint64_t responseSpeedRequest_ = 0;
    TessalAnnouncedValues<QVariant, valueCount> announced_;
};

}  // namespace tessal
