/*
 * Runs the model manager: it starts the built-in engine, refreshes the model list, selects,
 * downloads and imports models, and builds the maps and lists the page shows. Changes in the
 * selection, the transfers, the feature checks, the composer or the gate lead to refresh(), which
 * updates the standing notice, the two cached gates and, through a queued digest comparison,
 * pageChanged. Slow work runs off the main thread and reports back through callbacks that first
 * test a QPointer to this object. absence_ remembers that an engine or connection did not answer,
 * and its revision ties it to one connection.
 */
#include "TessalApp/Models/TessalModelManagerModel.h"

#include <QDesktopServices>
#include <QLocale>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/ByteCountFormat.h"
#include "Platform/Error.h"
#include "Platform/Fnv1a.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalCustomModelPresentation.h"
#include "TessalApp/Models/TessalModelConnectionRows.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Models/TessalModelSourceSection.h"
#include "TessalApp/Models/TessalModelsHost.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "TessalRuntime/LocalRuntimeError.h"

namespace tessal {

namespace {

constexpr const char* kEngineDownloadPage = "https://ollama.com/download/linux";
// Key and fallback are kept together here because followAbsence needs both for the notice that
// offers the download page.
constexpr const char* kNoEngineKey = "statusNoEngineOrConnection";
constexpr const char* kNoEngineText =
    "No model engine is installed. Get Ollama to run models on this computer, or add a model connection in "
    "Manage Models.";

QString managerText(const std::string& text) { return QString::fromStdString(text); }

QVariantMap pageNotice(const QString& text, const char* symbol) {
    return {{"text", text}, {"symbol", QString::fromLatin1(symbol)}};
}

QString cardText(std::string_view key, std::string_view fallback) {
    return QString::fromStdString(TessalAppText::string(key, fallback));
}

QString cardFormat(std::string_view key, std::string_view fallback, const std::string& value) {
    return QString::fromStdString(TessalAppText::bundle().format(key, fallback, {value}));
}

// 0 or 1 fraction digits in the interface language: 19 is "19", 2.5 is "2.5".
std::string gigabytes(double value, const std::string& language) {
    // Rounds before choosing the digits, so the test sees the number that is shown: 18.96 becomes
    // 19.0 and prints as "19", while 2.46 becomes 2.5 and keeps its digit.
    const double rounded = std::round(value * 10) / 10;
    const int digits = std::fmod(rounded, 1.0) == 0 ? 0 : 1;
    return QLocale(QString::fromStdString(language)).toString(rounded, 'f', digits).toStdString();
}

}  // namespace

// The collaborators are held as plain pointers and used without a null test, so they must be set
// and must outlive this object. The executor is shared and the engine's functions are moved in.
TessalModelManagerModel::TessalModelManagerModel(TessalModelsHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      host_(host),
      selection_(collaborators.selection),
      downloads_(collaborators.downloads),
      features_(collaborators.features),
      composer_(collaborators.composer),
      navigation_(collaborators.navigation),
      quit_(collaborators.quit),
      statusLines_(collaborators.statusLines),
      changesGate_(collaborators.changesGate),
      executor_(std::move(collaborators.executor)),
      engine_(std::move(collaborators.engine)) {
    // A recorded or forgotten check changes the feature notice.
    connect(features_, &TessalModelFeatureState::changed, this, [this] { featuresChanged_ = true; });
    // The gates and the page follow what they read: the selection, the transfers, the
    // feature checks, the composer's effort and whether the model may change now.
    connect(selection_, &TessalModelSelectionModel::changed, this, &TessalModelManagerModel::refresh);
    connect(downloads_, &TessalModelDownloads::activeChanged, this, &TessalModelManagerModel::refresh);
    // The page digest holds nothing of the feature checks. A new check result gets past the digest
    // comparison only through featuresChanged_, which the first connection sets on this same
    // signal.
    connect(features_, &TessalModelFeatureState::changed, this, &TessalModelManagerModel::refresh);
    connect(composer_, &TessalComposerModel::changed, this, &TessalModelManagerModel::refresh);
    connect(changesGate_, &TessalModelChangesGate::blockedChanged, this, &TessalModelManagerModel::refresh);
}

// --- the gates ---

bool TessalModelManagerModel::canManageModelSelection() const {
    return !changesGate_->isBlocked() && !selection_->isStarting() && !selection_->connectionOperationInProgress();
}

// Stricter than the model gate by the transfer: during a download another model may still be
// chosen, but the connection may not change.
bool TessalModelManagerModel::canChangeConnection() const {
    return canManageModelSelection() && !downloads_->hasActiveTransfer() &&
           !selection_->connectionOperationInProgress();
}

bool TessalModelManagerModel::engineInstalled() const { return engine_.executableFound(); }

// Derives the standing notice from absence_ and the selection. It runs on each refresh() and
// directly after absence_ is set or dropped, and the order of its tests decides which text wins.
void TessalModelManagerModel::followAbsence() {
    const auto& selection = *selection_;
    // Over once the connection answers or another one is active.
    if (absence_ && (absence_->revision != selection.connectionRevision() || selection.isConnected())) absence_.reset();
    // A start or a connection operation under way says its own progress.
    if (!absence_ || selection.isStarting() || selection.connectionOperationInProgress()) {
        // Only the notice is cleared here. If absence_ is set, it is kept through a start or an
        // operation, so the notice can come back when that ends without success.
        statusLines_->setStandingNotice(std::nullopt);
        return;
    }
    // A text is stored when a refresh failed, and names the connection that did not respond. It
    // goes before the advice about the engine, which is worked out below from the other fields.
    if (absence_->text) {
        statusLines_->setStandingNotice(absence_->text);
        return;
    }
    // With no engine to start and no connection to switch to, starting is no advice: the
    // line says what to get and offers the place to get it.
    const bool nothingToRun = !absence_->executableFound && selection.connectionProfiles().empty();
    statusLines_->setStandingNotice(
        nothingToRun ? TessalShownText::key(kNoEngineKey, kNoEngineText)
                     : TessalShownText::key("statusStartOllama", "Start Ollama to connect your local models."),
        nothingToRun);
}

// Each gate is recomputed and its signal sent only when the value flipped. A download that starts
// leaves the model gate as it was and turns the connection gate from true to false, so only the
// second signal goes out.
void TessalModelManagerModel::refresh() {
    followAbsence();
    const bool canManage = canManageModelSelection();
    const bool canChange = canChangeConnection();
    // The exchange stores the new value before the signal is sent, so a refresh() set off by a
    // listener compares with the new value and does not signal the same change again.
    if (std::exchange(canManage_, canManage) != canManage) emit canManageModelSelectionChanged();
    if (std::exchange(canChange_, canChange) != canChange) emit canChangeConnectionChanged();
    queuePageCheck();
}

// Joins many changes into one look at the page: the first call queues the check, and further calls
// do nothing until it has run. With nobody connected to pageChanged, the digest is not computed at
// all.
void TessalModelManagerModel::queuePageCheck() {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TessalModelManagerModel::pageChanged);
    if (pageCheckQueued_ || !isSignalConnected(signal)) return;
    pageCheckQueued_ = true;
    // Passing this object as the context makes Qt drop the queued call if the object is destroyed
    // first, which is why the lambda can capture it directly.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before anything else, so a change made by a listener of pageChanged can
            // queue a fresh check.
            pageCheckQueued_ = false;
            // Taken when the check runs and not when it was queued, so it covers the changes made
            // in between. Values that changed and changed back leave the digest equal and the page
            // alone.
            const std::uint64_t digest = pageDigest();
            if (digest == pageDigest_ && !featuresChanged_) return;
            pageDigest_ = digest;
            featuresChanged_ = false;
            emit pageChanged();
        },
        Qt::QueuedConnection);
}

// Reduces what the page shows to one number, so an unchanged list from a periodic refresh does not
// rebuild the page. A value newly shown on the page must be added here too, or a change in it
// alone would send no pageChanged.
std::uint64_t TessalModelManagerModel::pageDigest() const {
    // Every input of the page's tables, each ended by a byte no text holds.
    Fnv1a digest;
    // The end byte keeps neighbouring texts apart: without it "ab" then "c" would hash the same as
    // "a" then "bc". The byte 0xFF does not occur in valid UTF-8.
    auto add = [&digest](std::string_view text) {
        digest.add(text);
        digest.add("\xFF");
    };
    auto flag = [&add](bool value) { add(value ? "1" : "0"); };
    const auto& selection = *selection_;
    const auto& downloads = *downloads_;
    flag(selection.isBuiltinConnection());
    add(selection.activeConnectionIDText().toStdString());
    flag(selection.isConnected());
    flag(selection.automaticModelSelection());
    add(selection.selectedModel());
    for (const auto& model : selection.models()) {
        add(model.name);
        add(std::to_string(model.size));
        // An absent value still adds its end byte, so the fields after it keep their places.
        // Absent and empty count as the same.
        add(model.parameterSize.value_or(""));
        add(model.quantization.value_or(""));
        for (const auto& capability : model.capabilities.value_or(std::vector<std::string>{})) add(capability);
    }
    for (const auto& profile : selection.connectionProfiles()) {
        add(profile.id.text());
        add(profile.name);
        add(std::to_string(static_cast<int>(profile.kind)));
        add(profile.endpoint);
        add(profile.selectedModel);
    }
    flag(canManageModelSelection());
    flag(canChangeConnection());
    flag(downloads.hasActiveTransfer());
    add(downloads.activeTag().toStdString());
    flag(downloads.activeIsImport());
    for (const auto& tag : downloads.pausedTags()) add(tag);
    // The effort is an input of the ranking, so it can change the scores on the cards while the
    // model list stays the same.
    add(toRaw(composer_->effort()));
    // Texts and number formats on the page depend on the language, so a switch has to count as a
    // change.
    add(interfaceLanguage());
    return digest.value();
}

// --- the engine and the choice ---

void TessalModelManagerModel::startEngine(std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *selection_;
    if (quit_->isQuitting()) {
        done();
        return;
    }
    // Another connection has no engine to start here, so starting it means asking it for its
    // models.
    if (!selection.isBuiltinConnection()) {
        host_.refreshInstalledModels(false, std::move(done));
        return;
    }
    if (selection.isStarting()) {
        done();
        return;
    }
    // Set before the worker begins, so a second call ends at the test above and both gates stay
    // closed during the start.
    selection.setIsStarting(true);

    // The start can wait up to a minute for the engine: never on the main thread.
    QPointer<TessalModelManagerModel> weak(this);
    // The worker gets its own copies of the executor and the start function, because this object
    // may be destroyed while it waits. The weak pointer is read only in the callback posted to the
    // main thread.
    auto executor = executor_;
    auto start = engine_.startRuntime;
    startDetachedWork(selection.workToken(), [weak, executor, start, done = std::move(done)] {
        // An exception must not leave the worker, so it is carried to the main thread as a pointer
        // and examined there.
        std::exception_ptr failure;
        try {
            start();
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, failure, done] {
            if (!weak) {
                done();
                return;
            }
            auto& model = *weak;
            auto& selection = *model.selection_;
            if (!failure) {
                if (model.quit_->isQuitting()) {
                    selection.setIsStarting(false);
                    done();
                    return;
                }
                // The starting flag stays set until the list has arrived. Dropping it earlier
                // would open the gates while the models of the new engine are still unknown.
                model.host_.refreshInstalledModels(false, [weak, done] {
                    if (weak) weak->selection_->setIsStarting(false);
                    done();
                });
                return;
            }
            // A stop that was asked for, or one caused by quitting, is no failure: it leaves the
            // status, the error and absence_ as they were.
            if (isCancellation(failure) || model.quit_->isQuitting()) {
                selection.setIsStarting(false);
                done();
                return;
            }
            selection.setIsConnected(false);
            // A listener the check refused is no engine to start: its sentence says so,
            // whether or not an engine is installed.
            bool refused = false;
            // An exception pointer can be told apart only by throwing it again; any other type
            // leaves refused false.
            try {
                std::rethrow_exception(failure);
            } catch (const OllamaUntrustedEngineError&) {
                refused = true;
            } catch (...) {
            }
            // With no engine to start and no connection to switch to, starting is no advice:
            // the line says what to get and offers the place to get it.
            const bool nothingToRun =
                !refused && !model.engine_.executableFound() && selection.connectionProfiles().empty();
            // The refusal's own sentence is in the error line. What to get or to start stands
            // in the status line, in every chat, until the engine or a connection answers.
            if (refused || nothingToRun)
                model.statusLines_->setStatus(std::nullopt);
            else
                model.statusLines_->setStatus(
                    TessalShownText::key("statusStartOllama", "Start Ollama to connect your local models."));
            // A refusal drops the absence, so no advice to start or get an engine stands beside
            // it. Otherwise the current revision is stored, and followAbsence discards the record
            // once another connection is active.
            if (refused)
                model.absence_.reset();
            else
                model.absence_ = Absence{selection.connectionRevision(), model.engine_.executableFound()};
            // The starting flag is still set at this point, so this call clears the standing
            // notice and keeps absence_. The notice can appear with the first followAbsence after
            // the flag has dropped.
            model.followAbsence();
            // Without an executable the error line is left alone, since the notice already covers
            // it. With an engine that is installed but failed to start, both the advice and the
            // failure's own sentence are set.
            if (refused || model.engine_.executableFound())
                model.statusLines_->setErrorMessage(TessalShownText::sentenceOf(failure));
            selection.setIsStarting(false);
            done();
        });
    });
}

void TessalModelManagerModel::refreshModels(bool quiet, std::function<void()> done) {
    refreshModelList(quiet, TessalModelSelectionModel::Progress::shown, std::move(done));
}

// The shared path of manual, periodic and page refreshes. A call made while another refresh runs
// does not wait for that one: done is called at once. The caller's token goes to the catalogue
// request, which lets startPageRefresh stop its own.
void TessalModelManagerModel::refreshModelList(bool quiet, TessalModelSelectionModel::Progress progress,
                                               std::function<void()> done, std::stop_token caller) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *selection_;
    if (selection.isRefreshing()) {
        done();
        return;
    }
    // Remembered so that the answer can be matched to the connection it was asked of.
    const Uuid revision = selection.connectionRevision();
    // The free space shown next to the downloads follows each refresh.
    if (selection.isBuiltinConnection()) downloads_->refreshStorageCapacity();
    QPointer<TessalModelManagerModel> weak(this);
    selection.refreshCatalog(
        [weak, quiet, revision, done = std::move(done)](TessalModelCatalogRefresh outcome) {
            if (!weak) {
                done();
                return;
            }
            auto& model = *weak;
            auto& selection = *model.selection_;
            // An answer that arrives after a switch describes the old connection. Using it would
            // reconcile downloads or report a failure against the wrong one, so only done is
            // called.
            if (selection.connectionRevision() != revision || model.quit_->isQuitting()) {
                done();
                return;
            }
            switch (outcome.kind) {
                // Nothing was learned, so the absence and the status lines stay as they are, and
                // done still runs below.
                case TessalModelCatalogRefresh::Kind::skipped:
                    break;
                case TessalModelCatalogRefresh::Kind::refreshed:
                    if (selection.isBuiltinConnection()) {
                        const auto& installed = selection.models();
                        // Names are compared by the catalogue's own rule rather than as plain
                        // text, the same rule the import uses to find a name already taken.
                        model.downloads_->reconcileInstalledModels([&installed](const std::string& tag) {
                            return std::any_of(installed.begin(), installed.end(), [&tag](const LocalModel& entry) {
                                return ModelCatalog::sameInstalledName(entry.name, tag);
                            });
                        });
                    }
                    // An answer proves that the connection is there, so the standing notice goes
                    // at once and does not wait for the next selection signal.
                    model.absence_.reset();
                    model.followAbsence();
                    // A refresh that is not quiet owns the status line and replaces whatever stood
                    // there. A quiet one may remove only a message about absence, so a text such
                    // as "Download paused" survives the periodic refresh.
                    if (!quiet) {
                        if (selection.models().empty())
                            model.statusLines_->setStatus(
                                TessalShownText::key("statusDownloadToBegin", "Download a model to begin."));
                        else
                            model.statusLines_->setStatus(std::nullopt);
                    } else {
                        model.clearEngineAbsenceStatus();
                    }
                    // Asked after quiet refreshes too, since a new list can change which model the
                    // feature checks are about.
                    model.host_.verifySelectedModelFeatures();
                    break;
                case TessalModelCatalogRefresh::Kind::failed:
                    // A quiet failure changes nothing, not even the connection error below, so one
                    // missed periodic refresh does not raise a notice.
                    if (quiet) break;
                    {
                        const auto text =
                            TessalShownText::formatShown("statusConnectionNotResponding", "%@ is not responding.",
                                                         {selection.activeConnectionShownName()});
                        model.statusLines_->setStatus(text);
                        // With a text present followAbsence returns before it looks at the
                        // executable flag, so the value true has no effect on this notice.
                        model.absence_ = Absence{revision, true, text};
                        model.followAbsence();
                    }
                    if (!selection.isBuiltinConnection()) selection.setConnectionError(outcome.message);
                    break;
            }
            done();
        },
        progress, std::move(caller));
}

// A status that only said the engine was away is stale once a refresh reached it.
void TessalModelManagerModel::clearEngineAbsenceStatus() {
    const auto status = statusLines_->status();
    if (!status) return;
    // The status is kept as shown text, so both sentences are built again in the current language
    // and compared whole. A status that matches neither is left standing.
    const std::string absent[] = {
        TessalAppText::string("statusStartOllama", "Start Ollama to connect your local models."),
        TessalAppText::bundle().format("statusConnectionNotResponding", "%@ is not responding.",
                                       {selection_->activeConnectionName()})};
    if (std::find(std::begin(absent), std::end(absent), *status) != std::end(absent))
        statusLines_->setStatus(std::nullopt);
}

// The periodic loop belongs to the selection model, which may call after this object is gone. It
// still gets its done, so it is not left waiting for an answer.
void TessalModelManagerModel::startPeriodicRefresh() {
    QPointer<TessalModelManagerModel> weak(this);
    selection_->startPeriodicRefresh([weak](std::function<void()> done) {
        if (!weak) {
            done();
            return;
        }
        weak->runPeriodicModelRefresh(std::move(done));
    });
}

// A blocked round is skipped and not made up for; the next one asks again. A transfer needs no
// round of its own, because its operation brings a refresh with it.
void TessalModelManagerModel::runPeriodicModelRefresh(std::function<void()> done) {
    const bool blocked = host_.periodicRefreshBlocked() || selection_->connectionOperationInProgress() ||
                         downloads_->hasActiveTransfer();
    if (blocked) {
        done();
        return;
    }
    // Every ten seconds: an unchanged list must not redraw the views.
    refreshModelList(true, TessalModelSelectionModel::Progress::hidden, std::move(done));
}

void TessalModelManagerModel::startEngineFromView() {
    host_.startEngine([] {});
}

void TessalModelManagerModel::refreshModelsFromView() {
    host_.refreshInstalledModels(true, [] {});
}

// Everything that can refuse comes before anything that changes: first the gate, then the fixed
// mode of the chat, then the selection itself. A refusal therefore leaves the composer's mode and
// the status as they were and sets only the error line.
void TessalModelManagerModel::useLocalModel(const QString& name, bool forChat) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!canManageModelSelection()) {
        statusLines_->setErrorMessage(
            TessalShownText::key("statusModelChangeBusy", "Finish or stop the current task before changing models."));
        return;
    }
    // The compatibility test is an optional function; when it is not set, no mode is refused.
    if (forChat && composer_->isModeCompatible && !composer_->isModeCompatible(ComposerMode::chat)) {
        statusLines_->setErrorMessage(TessalShownText::key(
            "workspaceModeLocked",
            "Chat and Work stay fixed after the first message. Start a new chat to choose another mode."));
        return;
    }
    LocalModel chosen;
    try {
        // Throws when the model cannot be selected, and the exception's sentence becomes the
        // error. The returned model supplies the name for the status, which need not be spelled
        // like the one passed in.
        chosen = selection_->selectInstalledModel(name.toStdString());
    } catch (...) {
        statusLines_->setErrorMessage(TessalShownText::sentenceOf(std::current_exception()));
        return;
    }
    // An earlier error is cleared only once the choice has succeeded.
    statusLines_->setErrorMessage(std::nullopt);
    if (forChat) composer_->setMode(ComposerMode::chat);
    statusLines_->setStatus(
        forChat ? TessalShownText::format("statusUsingManualChatModel", "Using %@ for chat · Manual selection",
                                          {chosen.name})
                : TessalShownText::format("statusUsingManualModel", "Using %@ · Manual selection", {chosen.name}));
    // The newly chosen model may have no recorded checks yet, so the host is asked to verify its
    // features.
    host_.verifySelectedModelFeatures();
}

// Hands the choice of model back to Auto, which exists for the built-in engine only. When the gate
// is closed or another connection is active, the call ends without a message.
void TessalModelManagerModel::useAutomaticModels() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!canManageModelSelection() || !selection_->isBuiltinConnection()) return;
    try {
        // The flag tells the selection whether the composer is in chat mode.
        selection_->useAutomaticSelection(composer_->mode() == ComposerMode::chat);
    } catch (...) {
        const auto message = TessalShownText::sentenceOf(std::current_exception());
        statusLines_->setStatus(message);
        statusLines_->setErrorMessage(message);
        return;
    }
    statusLines_->setErrorMessage(std::nullopt);
    statusLines_->setStatus(
        TessalShownText::key("statusAutomaticModelHint", "Auto can use compatible installed models."));
    host_.verifySelectedModelFeatures();
}

// Only the built-in engine's models are ranked. For another connection the scores are empty, but
// the presentation still receives its models. The selected model and the effort are inputs, so the
// result is computed on each call.
TessalModelRankingPresentation TessalModelManagerModel::modelRanking() const {
    const auto& selection = *selection_;
    std::vector<TessalScoredModel> rankings;
    if (selection.isBuiltinConnection())
        rankings =
            AgentModelRouter::rankedCodingModels(selection.models(), selection.selectedModel(), composer_->effort());
    return TessalModelRankingPresentation(selection.models(), std::move(rankings), selection.isBuiltinConnection());
}

// --- downloads and imports ---

std::string TessalModelManagerModel::builtinEngineEndpoint() const {
    // Two cases fall back to the standard address: a client that is not an OllamaClient, where the
    // cast gives null, and a base URL that canonicalEndpoint rejects by throwing.
    if (const auto client = std::dynamic_pointer_cast<OllamaClient>(selection_->builtinClient())) {
        try {
            return OllamaClient::canonicalEndpoint(client->baseURL());
        } catch (...) {
        }
    }
    return std::string(OllamaClient::builtInBaseURL);
}

// Checks the request, then hands a pull to the transfer queue. The tests run in a fixed order and
// only the first refusal is shown: on another connection with a download active, the user reads
// about the connection. Spaces around the typed tag are removed first.
void TessalModelManagerModel::downloadModel(const QString& typedTag) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const std::string tag = text::trimmed(typedTag.toStdString());
    auto& selection = *selection_;
    auto refuse = [this](std::string_view key, std::string_view fallback) {
        statusLines_->setErrorMessage(TessalShownText::key(std::string(key), std::string(fallback)));
    };
    if (!selection.isBuiltinConnection())
        return refuse("statusSelectLocalForDownload",
                      "Select On this computer before downloading local model weights.");
    if (!canManageModelSelection())
        return refuse("statusDownloadBusy", "Finish or stop the current task before downloading a model.");
    if (downloads_->hasActiveTransfer())
        return refuse("statusPauseDownloadFirst", "Pause the active download before starting another model.");
    if (!selection.isConnected())
        return refuse("statusStartEngineForDownload", "Start the local engine before downloading a model.");
    try {
        // Validation throws for a name that is not allowed. It comes before the status is set, so
        // a bad tag never reads as downloading.
        OllamaClient::validateModelName(tag);
    } catch (...) {
        statusLines_->setErrorMessage(TessalShownText::sentenceOf(std::current_exception()));
        return;
    }
    statusLines_->setErrorMessage(std::nullopt);
    statusLines_->setStatus(TessalShownText::format("statusDownloadingModel",
                                                    "Downloading %@ · Pause in Manage Models to run a task.", {tag}));

    TessalModelTransfer transfer{Uuid::random(), tag, TessalModelTransferKind::pull};
    QPointer<TessalModelManagerModel> weak(this);
    // The client is taken on the main thread and kept by the operation, so the pull does not have
    // to read the selection from a worker.
    const std::shared_ptr<ModelProvider> client = selection.builtinClient();
    TessalModelTransferOperation operation;
    operation.execute = [client, tag](const TessalModelTransferOperation::Progress& progress) {
        // A client of another type cannot pull, and this ends the operation as cancelled instead
        // of with an error sentence.
        auto engine = std::dynamic_pointer_cast<OllamaClient>(client);
        if (!engine) throw CancellationError();
        engine->pull(tag, progress);
        return tag;
    };
    operation.refreshModels = [weak](std::function<void()> done) {
        // The transfer waits for this callback, so done is called even when the manager is gone.
        if (!weak) return done();
        weak->host_.refreshInstalledModels(true, std::move(done));
    };
    operation.complete = [weak](const TessalModelTransferOperation::Outcome& outcome) {
        if (!weak) return;
        // The outcome holds either the exception that ended the transfer or the name returned by
        // execute; the second becomes the name in the ready message.
        if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
            weak->statusLines_->setErrorMessage(TessalShownText::sentenceOf(*failure));
            return;
        }
        weak->statusLines_->setStatus(TessalShownText::format("statusModelReady", "%@ is ready on this computer.",
                                                              {std::get<std::string>(outcome)}));
    };
    downloads_->start(std::move(transfer), std::move(operation));
}

// Imports a model file under a local name, or passes the request on as a normal download. Its own
// refusals go to the connection error and not to the general error line.
void TessalModelManagerModel::importModelVariant(const TessalModelImportRequest& request) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *selection_;
    if (!canManageModelSelection() || downloads_->hasActiveTransfer() || !selection.isBuiltinConnection()) {
        selection.setConnectionError(TessalShownText::key(
            "statusImportBusy",
            "Select On this computer and finish the current task or download before importing a model."));
        return;
    }
    // A variant with a tag can be pulled directly, so the requested local name is not used. The
    // old import messages are cleared because downloadModel reports through the status lines
    // instead.
    if (request.variant.ollamaTag) {
        selection.setConnectionError(std::nullopt);
        selection.setConnectionStatus(std::nullopt);
        downloadModel(QString::fromStdString(*request.variant.ollamaTag));
        return;
    }
    const std::string name = text::trimmed(request.name);
    try {
        OllamaClient::validateModelName(name);
    } catch (...) {
        selection.setConnectionError(TessalShownText::sentenceOf(std::current_exception()));
        return;
    }
    // Looked up before the transfer starts, so a taken name is refused before the file is
    // downloaded.
    for (const auto& installed : selection.models()) {
        if (ModelCatalog::sameInstalledName(installed.name, name)) {
            selection.setConnectionError(TessalShownText::format(
                "statusModelNameExists", "A model named %@ is already installed. Choose another local name.", {name}));
            return;
        }
    }
    // The engine the pulls reach, not a fixed address: an injected client may use
    // another port.
    auto client = std::make_shared<ModelSourceClient>(builtinEngineEndpoint());
    selection.setConnectionError(std::nullopt);
    selection.setConnectionStatus(
        TessalShownText::format("statusDownloadingVariant", "Downloading %@…", {request.variant.name}));

    // The local name takes the place of the tag here, so activeTag gives that name while the
    // import runs.
    TessalModelTransfer transfer{Uuid::random(), name, TessalModelTransferKind::ggufImport};
    QPointer<TessalModelManagerModel> weak(this);
    auto executor = executor_;
    const auto start = engine_.startRuntime;
    const ModelSourceVariant variant = request.variant;
    TessalModelTransferOperation operation;
    operation.execute = [weak, executor, start, client, variant,
                         name](const TessalModelTransferOperation::Progress& progress) {
        // The operation must not read the selection off the main thread, so it asks there and
        // waits for the answer. The stop token goes along with the question, and a manager that is
        // gone counts as cancellation.
        const bool connected = callOnMain<bool>(*executor, task::currentStopToken(), [weak]() -> bool {
            if (!weak) throw CancellationError();
            return weak->selection_->isConnected();
        });
        // The import needs a running engine and starts one if none answers; a start that throws
        // ends the import with that failure.
        if (!connected) start();
        // The start can take long and a cancel may have come meanwhile, so it is checked before
        // the model file is fetched.
        task::checkCancellation();
        return client->importModel(variant, name, progress);
    };
    operation.refreshModels = [weak](std::function<void()> done) {
        if (!weak) return done();
        weak->host_.refreshInstalledModels(true, std::move(done));
    };
    operation.complete = [weak](const TessalModelTransferOperation::Outcome& outcome) {
        if (!weak) return;
        auto& selection = *weak->selection_;
        // Failures are shown beside the connection, where the import's refusals appear too.
        // Success goes there and to the general status line.
        if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
            selection.setConnectionError(TessalShownText::sentenceOf(*failure));
            return;
        }
        const auto text = TessalShownText::format("statusModelImported", "Imported %@. Select it in the model picker.",
                                                  {std::get<std::string>(outcome)});
        selection.setConnectionStatus(text);
        weak->statusLines_->setStatus(text);
    };
    downloads_->start(std::move(transfer), std::move(operation));
}

// Says what cancelling meant for the kind of transfer: a pull is paused and can go on later, an
// import has to start over. With nothing to cancel there is no kind and no message.
void TessalModelManagerModel::cancelDownload() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto kind = downloads_->cancel();
    if (!kind) return;
    if (*kind == TessalModelTransferKind::pull) {
        statusLines_->setStatus(
            TessalShownText::key("statusDownloadPaused", "Download paused. You can resume it at any time."));
        return;
    }
    const auto text =
        TessalShownText::key("statusImportCanceled", "Model import canceled. Choose the variant again to restart.");
    statusLines_->setStatus(text);
    selection_->setConnectionStatus(text);
}

// --- the page ---

QVariantMap TessalModelManagerModel::managerPage() const {
    const auto& selection = *selection_;
    const auto& downloads = *downloads_;
    // Stays an empty map when there is nothing to announce, so the key is present in either case.
    QVariantMap activity;
    // The task notice wins: while models cannot change, a transfer's notice waits.
    if (!canManageModelSelection()) {
        activity = pageNotice(
            managerText(TessalAppText::string("appSettingsTaskBlocksModels",
                                              "Finish or stop the current task to change models or start a download.")),
            "pause.circle");
    } else if (downloads.hasActiveTransfer()) {
        const std::string tag = downloads.activeTag().toStdString();
        activity = pageNotice(
            managerText(downloads.activeIsImport()
                            ? TessalAppText::bundle().format("appSettingsImportingNotice",
                                                             "Importing %@. Cancel the import before starting "
                                                             "another; canceled file imports restart from the "
                                                             "beginning.",
                                                             {tag})
                            : TessalAppText::bundle().format(
                                  "appSettingsDownloadingNotice",
                                  "Downloading %@. Pause its download before starting another.", {tag})),
            "arrow.down.circle");
    }
    // Shown only for a manual choice on a connection that answers. While disconnected, a missing
    // model says nothing about the model itself, and Auto has no fixed model to miss.
    QString unavailable;
    if (selection.isConnected() && !selection.automaticModelSelection() && !selection.modelIsAvailable())
        unavailable = managerText(TessalAppText::bundle().format(
            "appSettingsSelectedUnavailable",
            "Your selected model, %@, is unavailable from this connection. Choose an available model or check its "
            "server; manual selection never falls back silently.",
            {selection.selectedModel()}));
    // The lists of the built-in engine, over one ranking.
    QVariantList cards, otherModels;
    // For another connection both lists stay empty, since the catalogue and the ranking describe
    // the built-in engine's models.
    if (selection.isBuiltinConnection()) {
        const auto ranking = modelRanking();
        cards = catalogueCardsOf(ranking);
        otherModels = otherInstalledModelsOf(ranking);
    }
    return {
        {"activityNotice", activity},
        {"unavailableNotice", unavailable},
        {"cards", cards},
        {"otherModels", otherModels},
        {"footerLabel", managerText(selection.isBuiltinConnection()
                                        ? TessalAppText::string("appSettingsLocalInference", "Local inference")
                                        : selection.inferenceLocationLabel())},
        {"footerSymbol",
         selection.activeConnectionIsLocal() ? QStringLiteral("desktopcomputer") : QStringLiteral("network")},
        {"footerName", managerText(selection.activeConnectionName())},
    };
}

QVariantList TessalModelManagerModel::catalogueCards() const { return catalogueCardsOf(modelRanking()); }

// Makes one card per catalogue entry, combining the entry with what is installed, selected,
// downloading or paused. The catalogue's order is kept within two groups, coding models first and
// helpers after them.
QVariantList TessalModelManagerModel::catalogueCardsOf(const TessalModelRankingPresentation& ranking) const {
    const auto& selection = *selection_;
    const auto& downloads = *downloads_;
    const std::string language = interfaceLanguage();
    const bool canManage = canManageModelSelection();
    // The same for each card: a download needs an engine that answers, no other transfer and an
    // open gate. downloadModel tests these again when called.
    const bool canDownload = selection.isConnected() && !downloads.hasActiveTransfer() && canManage;
    QVariantList coding, helpers;
    for (const auto& entry : ModelCatalog::all()) {
        const auto installed = selection.installedModel(entry);
        const bool selected = installed && selection.isSelectedModel(installed->name);
        const bool helper = entry.role() == ModelRole::helper;
        // Marks coding models that Auto does not pick by itself. A helper is never marked, because
        // it is not a candidate for coding anyway.
        const bool manualOnly = !helper && !entry.isAutomaticCodingCandidate();
        const bool downloading = downloads.hasActiveTransfer() && downloads.activeTag().toStdString() == entry.tag();
        const bool paused = downloads.pausedTags().contains(entry.tag());

        QString badge, badgeKind;
        // A card has one badge and the first match wins. A recommended model that is in use reads
        // "Selected", and one that is neither selected, manual, recommended nor a helper has an
        // empty badge.
        if (selected) {
            badge = cardText("appSettingsSelected", "Selected");
            badgeKind = "accent";
        } else if (manualOnly) {
            badge = cardText("appSettingsManualOnly", "Manual only");
            badgeKind = "warning";
        } else if (entry.tag() == ModelCatalog::recommendedCodingTag) {
            badge = cardText("appSettingsRecommended", "Recommended to try");
            badgeKind = "accent";
        } else if (helper) {
            badge = cardText("appSettingsChatHelper", "Chat helper");
            badgeKind = "muted";
        }
        QString state;
        bool enabled = false;
        // A running download goes before the installed states, so pulling an installed model again
        // shows as downloading. That state and inUse leave the action disabled.
        if (downloading) {
            state = "downloading";
        } else if (installed && selected) {
            state = "inUse";
        } else if (installed) {
            state = "use";
            enabled = canManage;
        } else {
            // A paused tag differs from a new one only in its state; both follow the same rule for
            // when they are enabled. With an engine connected and no transfer running, a paused
            // card can be resumed.
            state = paused ? "paused" : "download";
            enabled = canDownload;
        }
        // An installed model shows its measured size on disk, any other the catalogue's estimate:
        // 19 gives "~19 GB download".
        const QString sizeText =
            installed
                ? cardFormat("appSettingsOnDisk", "%@ on disk",
                             locale::formatByteCount(installed->size, locale::ByteCountStyle::file, language))
                : cardFormat("appSettingsDownloadSize", "~%@ GB download", gigabytes(entry.downloadSizeGB(), language));
        // The name is the installed one when there is one, as that is what useLocalModel looks up,
        // and the tag otherwise. The context is a whole division by 1024, so 32768 tokens read as
        // "32K suggested context".
        QVariantMap card{
            {"tag", QString::fromStdString(entry.tag())},
            {"title", QString::fromStdString(entry.displayName())},
            {"summary", QString::fromStdString(TessalModelDescription::summary(entry))},
            {"memoryNote", QString::fromStdString(TessalModelDescription::memoryNote(entry))},
            {"badge", badge},
            {"badgeKind", badgeKind},
            {"sizeText", sizeText},
            {"contextText",
             QString::fromStdString(TessalAppText::bundle().format(
                 "appSettingsSuggestedContext", "%dK suggested context", {entry.recommendedContextTokens() / 1024}))},
            {"name", QString::fromStdString(installed ? installed->name : entry.tag())},
            {"installedName", installed ? QString::fromStdString(installed->name) : QString()},
            {"state", state},
            {"enabled", enabled},
            {"forChat", helper},
            {"manualOnly", manualOnly},
            {"selected", selected},
            {"sizeSymbol", installed ? QStringLiteral("internaldrive") : QStringLiteral("arrow.down.circle")},
        };
        // Quantization and score are added only when known, so a missing key means unknown and not
        // zero or empty.
        if (installed && installed->quantization)
            card["quantization"] = QString::fromStdString(*installed->quantization);
        if (installed)
            if (const auto score = ranking.score(installed->name)) card["score"] = *score;
        (helper ? helpers : coding).append(card);
    }
    return coding + helpers;
}

// Covers the transfers that have no catalogue card. The active tag stays empty when nothing runs
// or when isCustomTag rejects it, and the paused tags go through the matching filter.
QVariantMap TessalModelManagerModel::customModels() const {
    const auto& downloads = *downloads_;
    QString active;
    if (downloads.hasActiveTransfer() &&
        TessalCustomModelPresentation::isCustomTag(downloads.activeTag().toStdString()))
        active = downloads.activeTag();
    QVariantList paused;
    for (const auto& tag : TessalCustomModelPresentation::pausedCustomTags(downloads.pausedTags()))
        paused.append(QString::fromStdString(tag));
    return {{"activeTag", active},
            {"paused", paused},
            {"canDownload", selection_->isConnected() && !downloads.hasActiveTransfer() && canManageModelSelection()}};
}

// Lists the installed models without a catalogue card, in the order of the presentation. The score
// key is missing for a model that was not ranked.
QVariantList TessalModelManagerModel::otherInstalledModelsOf(const TessalModelRankingPresentation& ranking) const {
    const auto& selection = *selection_;
    QVariantList rows;
    for (const auto& model : TessalCustomModelPresentation::uncataloguedModels(ranking)) {
        QVariantMap row{{"name", QString::fromStdString(model.name)},
                        {"selected", selection.isSelectedModel(model.name)}};
        if (const auto score = ranking.score(model.name)) row["score"] = *score;
        rows.append(row);
    }
    return rows;
}

// Joins size, parameter size and quantization with middle dots and leaves out absent parts, so a
// model without a parameter size shows only size and quantization. The name must match exactly; an
// unknown one gives an empty text.
QString TessalModelManagerModel::installedModelDetails(const QString& name) const {
    const std::string wanted = name.toStdString();
    for (const auto& model : selection_->models()) {
        if (model.name != wanted) continue;
        std::string details = locale::formatByteCount(model.size, locale::ByteCountStyle::file, interfaceLanguage());
        for (const auto& part : {model.parameterSize, model.quantization})
            if (part) details += " \u00B7 " + *part;
        return QString::fromStdString(details);
    }
    return {};
}

// A row without an id gets an empty text, which activateConnectionFromView turns back into no id.
// The two must keep to the same convention.
QVariantList TessalModelManagerModel::connectionRows() const {
    const auto& selection = *selection_;
    QVariantList rows;
    for (const auto& row :
         TessalModelConnectionRows::rows(selection.connectionProfiles(), selection.activeConnectionID()))
        rows.append(QVariantMap{{"id", row.id ? QString::fromStdString(row.id->text()) : QString()},
                                {"name", QString::fromStdString(row.name)},
                                {"detail", QString::fromStdString(row.detail)},
                                {"isLocal", row.isLocal},
                                {"isActive", row.isActive},
                                {"showsBilling", row.showsBilling}});
    return rows;
}

// Starts a quiet refresh with visible progress that the page can stop by its ticket. Tickets count
// upwards, so an old one does not reach a later refresh.
int TessalModelManagerModel::startPageRefresh() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const int ticket = ++pageRefreshTicket_;
    // Indexing creates the stop source, and this has to happen before the refresh. If another
    // refresh is running, done is called at once and erases the entry, so the returned ticket may
    // already be finished.
    const std::stop_token token = pageRefreshes_[ticket].get_token();
    QPointer<TessalModelManagerModel> weak(this);
    refreshModelList(
        true, TessalModelSelectionModel::Progress::shown,
        [weak, ticket] {
            if (weak) weak->pageRefreshes_.erase(ticket);
        },
        token);
    return ticket;
}

// A ticket that has finished or was cancelled before is no longer in the map, and the call does
// nothing.
void TessalModelManagerModel::cancelPageRefresh(int ticket) {
    const auto found = pageRefreshes_.find(ticket);
    if (found == pageRefreshes_.end()) return;
    // The stop state is shared with the token, so the refresh still sees the request after its
    // source is erased.
    found->second.request_stop();
    pageRefreshes_.erase(found);
}

// An empty id means the connection without one and is passed on as such. Text that does not parse
// is ignored, because treating it like an empty id would switch the connection by mistake.
void TessalModelManagerModel::activateConnectionFromView(const QString& id) {
    std::optional<Uuid> parsed;
    if (!id.isEmpty()) {
        parsed = Uuid::parse(id.toStdString());
        if (!parsed) return;
    }
    host_.activateConnection(parsed, [] {});
}

// Unlike activation there is no branch for an empty id: only an id that parses can delete
// something.
void TessalModelManagerModel::deleteConnectionFromView(const QString& id) {
    if (const auto parsed = Uuid::parse(id.toStdString())) host_.deleteConnection(*parsed, [] {});
}

// Setup and voice mode are closed first so that neither stays over the settings. The section is
// set before the destination, so the settings open on billing straight away.
void TessalModelManagerModel::openBilling() {
    navigation_->setShowSetup(false);
    host_.endVoiceMode();
    navigation_->setSettingsSection(TessalAppNavigationState::SettingsSection::billing);
    navigation_->setDestination(TessalAppNavigationState::Destination::settings);
}

void TessalModelManagerModel::openEngineDownloadPage() {
    const QUrl page(QString::fromLatin1(kEngineDownloadPage));
    // Opens nothing unless the address is https, so a changed constant cannot hand another scheme
    // to the desktop.
    if (page.scheme() == QLatin1String("https")) QDesktopServices::openUrl(page);
}

void TessalModelManagerModel::openModelDetails(const QString& tag) {
    // The catalogue's own address, never one a view hands in.
    const auto entry = ModelCatalog::descriptor(tag.toStdString());
    // The entry found must carry exactly the given tag, so a looser match by the lookup opens
    // nothing.
    if (!entry || entry->tag() != tag.toStdString()) return;
    const QUrl page(QString::fromStdString(entry->documentationURL()));
    if (page.scheme() == QLatin1String("https")) QDesktopServices::openUrl(page);
}

QObject* TessalModelManagerModel::makeModelSourceSection(QObject* owner) {
    // The owner is the parent and deletes the section with itself. With a null owner, deleting it
    // is left to the caller.
    auto* section = new TessalModelSourceSection({this, selection_, executor_, engine_.physicalMemoryBytes}, owner);
    // Without this the QML engine could take ownership of an object returned to it and delete it
    // by garbage collection.
    QQmlEngine::setObjectOwnership(section, QQmlEngine::CppOwnership);
    return section;
}

QString TessalModelManagerModel::physicalMemoryText() const {
    const std::string amount =
        locale::formatByteCount(engine_.physicalMemoryBytes, locale::ByteCountStyle::memory, interfaceLanguage());
    return QString::fromStdString(TessalAppText::bundle().format("appSettingsMemoryAmount", "%@ memory", {amount}));
}

QVariantMap TessalModelManagerModel::featureNotice() const { return featureNoticeOf(host_.selectedModelFeatures()); }

// Works from the report alone, so the same conversion serves any model's report. Absent lines and
// reasons become empty strings, which gives the view a text in each field.
QVariantMap TessalModelManagerModel::featureNoticeOf(const TessalModelFeatureReport& report) {
    namespace Presentation = TessalModelFeaturePresentation;
    const auto lines = Presentation::noticeLines(report);
    QVariantList rows;
    for (const auto& entry : report.features)
        rows.append(QVariantMap{{"title", QString::fromStdString(Presentation::title(entry.feature))},
                                {"status", QString::fromStdString(Presentation::status(entry.status))},
                                {"reason", QString::fromStdString(Presentation::reason(entry.reason).value_or(""))},
                                {"unavailable", entry.status == TessalModelFeatureStatus::unavailable}});
    return {{"unavailable", QString::fromStdString(lines.unavailable.value_or(""))},
            {"unverified", QString::fromStdString(lines.unverified.value_or(""))},
            {"available", QString::fromStdString(lines.available.value_or(""))},
            {"rows", rows}};
}

QString TessalModelManagerModel::modelScoreLabel(const QVariant& score) const {
    std::optional<double> value;
    switch (score.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            value = score.toDouble();
            break;
        default:
            break;
    }
    return QString::fromStdString(TessalModelScorePresentation::label(value, interfaceLanguage()));
}

}  // namespace tessal
