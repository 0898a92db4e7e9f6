#pragma once

// The connection editor's state and rules, one per editor window: the edited profile,
// its key, the discovered models and the settings draft; whether a server operation may
// start (`canOperate`), the cleaned profile it is given (`snapshot`), one operation at a
// time whose late results are dropped (`perform`), and the resets that edits cause,
// which run only for edits after `begin`, never for the first values. The operations
// themselves are TessalModelConnectionsModel's, which makes one editor per window
// (`makeConnectionEditor`); the window is qml/Models/ConnectionEditor*.
//
// The key is held here and in the window's masked field only: no property reads it, the
// stored key reaches the field through `apiKeyLoaded`, and the fingerprint that notices
// its edits is a hash. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelSettingsFieldsController.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

class TessalModelConnectionsModel;
class TessalModelDownloads;
class TessalModelFeatureChecks;
class TessalModelFeatureState;
class TessalModelManagerModel;
class TessalModelSelectionModel;

class TessalModelConnectionEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    // 0 Ollama, 1 OpenAI-compatible, 2 Anthropic: the order of the server type picker.
    Q_PROPERTY(int kindIndex READ kindIndex WRITE setKindIndex NOTIFY changed)
    Q_PROPERTY(QString endpoint READ endpoint WRITE setEndpoint NOTIFY changed)
    Q_PROPERTY(QString selectedModel READ selectedModel WRITE setSelectedModel NOTIFY changed)
    Q_PROPERTY(
        bool showsCustomizedSettings READ showsCustomizedSettings WRITE setShowsCustomizedSettings NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Empty when absent.
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString testResult READ testResultText NOTIFY changed)
    Q_PROPERTY(bool canOperate READ canOperate NOTIFY changed)
    // "Discover models", "Test response" and "Save & use": `canOperate` and the fields
    // each needs.
    Q_PROPERTY(bool canDiscover READ canDiscover NOTIFY changed)
    Q_PROPERTY(bool canTest READ canTest NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString apiKeyTitle READ apiKeyTitle NOTIFY changed)
    Q_PROPERTY(QString apiKeyPrivacy READ apiKeyPrivacy NOTIFY changed)
    Q_PROPERTY(QString endpointPlaceholder READ endpointPlaceholder NOTIFY changed)
    // The fixed DeepSeek list, until a discovery lists models: the typed model first when
    // it is not one of them.
    Q_PROPERTY(bool showsDeepSeekModels READ showsDeepSeekModels NOTIFY changed)
    Q_PROPERTY(QStringList deepSeekModelOptions READ deepSeekModelOptions NOTIFY changed)
    Q_PROPERTY(int deepSeekModelIndex READ deepSeekModelIndex NOTIFY changed)
    Q_PROPERTY(bool showsDiscoveredModels READ showsDiscoveredModels NOTIFY changed)
    // The precision picker, shown while the discovered models publish any precision:
    // "All available", then each precision's label.
    Q_PROPERTY(bool showsPrecisions READ showsPrecisions NOTIFY changed)
    Q_PROPERTY(QStringList precisionOptions READ precisionOptions NOTIFY changed)
    Q_PROPERTY(int precisionIndex READ precisionIndex NOTIFY changed)
    // The model picker over the discovered models of the chosen precision, the typed
    // model first when it is not one of them.
    Q_PROPERTY(QStringList modelOptions READ modelOptions NOTIFY changed)
    Q_PROPERTY(int modelIndex READ modelIndex NOTIFY changed)
    // The selected model's discovered details; empty when it was not discovered.
    Q_PROPERTY(QString modelDetails READ modelDetails NOTIFY changed)
    // TessalModelManagerModel::featureNoticeOf of `featureReport`.
    Q_PROPERTY(QVariantMap featureNotice READ featureNotice NOTIFY changed)
    Q_PROPERTY(tessal::TessalModelSettingsFieldsController* settingsFields READ settingsFields CONSTANT)
public:
    // The checks of `canOperate`, in the order they are made.
    enum class Blocker { none, busy, modelSelection, transfer, connectionOperation, missingKey };

    using OperationDone = std::function<void(std::exception_ptr)>;
    // One server operation: the snapshot, the key as typed, the stop token that
    // `cancelTask` requests, and the continuation it calls on the main thread. It checks
    // the token before it changes the editor's state.
    using Operation = std::function<void(ModelConnectionProfile profile, std::string apiKey, std::stop_token stop,
                                         OperationDone done)>;

    // The model sub-models the gate, the checks and the operations read.
    struct Collaborators {
        TessalModelSelectionModel* selection;
        TessalModelDownloads* downloads;
        TessalModelFeatureState* features;
        TessalModelFeatureChecks* featureChecks;
        TessalModelManagerModel* manager;
        TessalModelConnectionsModel* connections;
    };

    explicit TessalModelConnectionEditor(Collaborators with, QObject* parent = nullptr);
    ~TessalModelConnectionEditor() override;

    // Starts editing `profile` with its first values (no reaction runs for them), then
    // reads the stored key of a saved connection; the key read is part of the first
    // values too, so opening an editor forgets nothing.
    void begin(ModelConnectionProfile profile);
    // A new connection from "deepSeek", "claude", "openAI" or "server" (blank); false for
    // any other word or once the model sub-models are gone.
    Q_INVOKABLE bool beginNew(const QString& preset);
    // The saved connection with this id; false when there is none.
    Q_INVOKABLE bool beginEditing(const QString& connectionID);
    // The window went away: the running operation is cancelled and nothing arrives later.
    Q_INVOKABLE void close();

    const ModelConnectionProfile& profile() const { return profile_; }
    const TessalModelSettingsDraft& settings() const { return fields_->draft(); }
    const std::vector<LocalModel>& discoveredModels() const { return discovered_; }
    const std::string& precision() const { return precision_; }
    // The form's error as it reads now; kept as a shown text, so that it follows the language.
    std::optional<std::string> error() const { return error_ ? std::optional(error_->text()) : std::nullopt; }
    // As it reads now; kept as a shown text, so that it follows the language.
    std::optional<std::string> testResult() const {
        return testResult_ ? std::optional(testResult_->text()) : std::nullopt;
    }
    bool busy() const { return busy_; }

    Blocker blocker() const;
    bool canOperate() const { return blocker() == Blocker::none; }
    // SHA-256 of the kind's case name, NUL, the endpoint as typed, NUL, the key as typed.
    std::string endpointFingerprint() const;
    TessalModelThinkingSupport thinkingSupport() const;
    // The cleaned and validated profile; throws the settings' or the validation's error.
    ModelConnectionProfile snapshot() const;
    TessalModelFeatureReport featureReport() const;

    // Runs `operation` when `canOperate`: a failed snapshot shows its error and opens the
    // customised settings instead. Its result counts only while its generation is
    // current and not cancelled.
    void perform(Operation operation);
    Q_INVOKABLE void discoverModels();
    Q_INVOKABLE void test();
    Q_INVOKABLE void save();
    // Makes the running operation stale and ends the busy state; messages stay.
    Q_INVOKABLE void cancelTask();
    // A thinking choice the connection does not offer becomes automatic.
    void reconcileProviderThinking();

    // Edits.
    QString name() const { return QString::fromStdString(profile_.name); }
    void setName(const QString& name);
    int kindIndex() const;
    void setKindIndex(int index);
    QString endpoint() const { return QString::fromStdString(profile_.endpoint); }
    void setEndpoint(const QString& endpoint);
    QString selectedModel() const { return QString::fromStdString(profile_.selectedModel); }
    void setSelectedModel(const QString& model);
    bool showsCustomizedSettings() const { return showsCustomizedSettings_; }
    void setShowsCustomizedSettings(bool shows);
    // The masked field's text, at every change.
    Q_INVOKABLE void setApiKey(const QString& key);
    Q_INVOKABLE void chooseDeepSeekModel(int index);
    Q_INVOKABLE void choosePrecision(int index);
    Q_INVOKABLE void chooseModel(int index);
    // The interface language changed: the texts are read again.
    Q_INVOKABLE void languageChanged();

    // What the form shows.
    QString errorText() const { return QString::fromStdString(error().value_or("")); }
    QString testResultText() const { return QString::fromStdString(testResult().value_or("")); }
    bool canDiscover() const;
    bool canTest() const;
    bool canSave() const;
    QString apiKeyTitle() const;
    QString apiKeyPrivacy() const;
    QString endpointPlaceholder() const;
    bool showsDeepSeekModels() const;
    QStringList deepSeekModelOptions() const;
    int deepSeekModelIndex() const;
    bool showsDiscoveredModels() const { return !discovered_.empty(); }
    bool showsPrecisions() const { return !precisions().empty(); }
    QStringList precisionOptions() const;
    int precisionIndex() const;
    QStringList modelOptions() const;
    int modelIndex() const;
    QString modelDetails() const;
    QVariantMap featureNotice() const;
    TessalModelSettingsFieldsController* settingsFields() const { return fields_; }

    // The distinct precisions the discovered models publish, sorted; the discovered
    // models of the chosen precision, in discovery order.
    std::vector<std::string> precisions() const;
    std::vector<LocalModel> filteredModels() const;
    // "7B · Q4_K_M · 4.7 GB weights · Agent tools advertised", or the sentence that the
    // server publishes none of them.
    static std::string modelDetails(const LocalModel& model);

signals:
    void changed();
    // The stored key, for the masked field alone.
    void apiKeyLoaded(const QString& key);
    // Saved and in use: the window closes.
    void dismissRequested();

private:
    // Applies `change`, then the reactions its old and new values call for.
    void edit(const std::function<void()>& change);
    void resetForEndpointChange();
    void applyPrecisionRule();
    void applyDiscovery(std::vector<LocalModel> models);
    void settingsEdited();
    void outsideChanged();
    void loadKey();
    void synchronizeFields();
    std::optional<LocalModel> discoveredRecord() const;
    bool isCurrent(const Uuid& generation, const std::stop_token& stop) const;
    // The model sub-models are still there.
    bool live() const;

    QPointer<TessalModelSelectionModel> selection_;
    QPointer<TessalModelDownloads> downloads_;
    QPointer<TessalModelFeatureChecks> featureChecks_;
    QPointer<TessalModelManagerModel> manager_;
    QPointer<TessalModelConnectionsModel> connections_;
    TessalModelSettingsFieldsController* fields_;
    ModelConnectionProfile profile_;
    bool showsCustomizedSettings_ = false;
    std::string apiKey_;
    bool keyEdited_ = false;
    std::vector<LocalModel> discovered_;
    std::string precision_;
    bool busy_ = false;
    std::optional<TessalShownText> error_;
    std::optional<TessalShownText> testResult_;
    std::stop_source stop_;
    Uuid operationID_ = Uuid::random();
    // The fingerprint the last reaction saw: the reset runs when it changes.
    std::string fingerprint_;
    // Edits react only between `begin` and `close`.
    bool armed_ = false;
    bool closed_ = false;
};

}  // namespace tessal
