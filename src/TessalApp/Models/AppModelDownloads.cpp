// The application model's side of model downloads and imports: whether a transfer may
// start, the work it runs, and the texts of its start, success, pause and failure. The
// transfer itself is TessalModelDownloads'.

#include <QPointer>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"
#include "TessalModelData/Ollama/OllamaClient.h"

namespace tessal {

namespace {

void refuse(AppModel& model, std::string_view key, std::string_view fallback) {
    model.setErrorMessage(TessalAppText::string(key, fallback));
}

}  // namespace

std::string AppModel::builtinEngineEndpoint() const {
    // Falls back to the fixed address when the client is of another type or its base URL cannot be
    // put in canonical form, so callers get an endpoint in either case.
    if (const auto client = std::dynamic_pointer_cast<OllamaClient>(modelSelection_->builtinClient())) {
        try {
            return OllamaClient::canonicalEndpoint(client->baseURL());
        } catch (...) {
        }
    }
    return std::string(OllamaClient::builtInBaseURL);
}

void AppModel::downloadModel(const QString& typedTag) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const std::string tag = text::trimmed(typedTag.toStdString());
    auto& selection = *modelSelection_;
    // The first failing check decides the message, and nothing has been changed or started by
    // then. The order runs from the choice of connection, through running work, to the engine
    // being reachable.
    if (!selection.isBuiltinConnection())
        return refuse(*this, "statusSelectLocalForDownload",
                      "Select On this computer before downloading local model weights.");
    if (!canManageModelSelection())
        return refuse(*this, "statusDownloadBusy", "Finish or stop the current task before downloading a model.");
    if (modelDownloads_->hasActiveTransfer())
        return refuse(*this, "statusPauseDownloadFirst", "Pause the active download before starting another model.");
    if (!selection.isConnected())
        return refuse(*this, "statusStartEngineForDownload", "Start the local engine before downloading a model.");
    try {
        // Reports a bad name by throwing; its sentence becomes the error message and no transfer
        // is made. The name is the trimmed one, so spaces around the typed tag do no harm.
        OllamaClient::validateModelName(tag);
    } catch (...) {
        setErrorMessage(errorSentence(std::current_exception()));
        return;
    }
    // An older error is cleared only once every check has passed.
    setErrorMessage(std::nullopt);
    setStatusMessage(TessalAppText::bundle().format("statusDownloadingModel",
                                                    "Downloading %@ · Pause in Manage Models to run a task.", {tag}));

    TessalModelTransfer transfer{Uuid::random(), tag, TessalModelTransferKind::pull};
    // The refresh and completion callbacks may run after the model is gone, so they hold it weakly
    // and test it first.
    QPointer<AppModel> weak(this);
    const std::shared_ptr<ModelProvider> client = selection.builtinClient();
    TessalModelTransferOperation operation;
    // Captures the client and tag by value and nothing of the model, so the pull does not depend
    // on the model's lifetime and keeps the client chosen at the start.
    operation.execute = [client, tag](const TessalModelTransferOperation::Progress& progress) {
        auto engine = std::dynamic_pointer_cast<OllamaClient>(client);
        // A missing client or one of another type ends the transfer as a cancellation.
        if (!engine) throw CancellationError();
        engine->pull(tag, progress);
        return tag;
    };
    operation.refreshModels = [weak](std::function<void()> done) {
        // done is called even when the model is gone, so whoever waits for the refresh is not left
        // waiting.
        if (!weak) return done();
        weak->refreshModels(true, std::move(done));
    };
    operation.complete = [weak](const TessalModelTransferOperation::Outcome& outcome) {
        if (!weak) return;
        // The outcome holds either an exception or the model's name, so after this branch returns
        // the string can be read without a further test.
        if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
            weak->setErrorMessage(errorSentence(*failure));
            return;
        }
        weak->setStatusMessage(TessalAppText::bundle().format("statusModelReady", "%@ is ready on this computer.",
                                                              {std::get<std::string>(outcome)}));
    };
    modelDownloads_->start(std::move(transfer), std::move(operation));
}

void AppModel::importModelVariant(const TessalModelImportRequest& request) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *modelSelection_;
    // Unlike downloadModel, an import folds its preconditions into one message and shows it as the
    // connection error, not as the application's error message. A stopped engine is no reason to
    // refuse here, because the operation below can start it.
    if (!canManageModelSelection() || modelDownloads_->hasActiveTransfer() || !selection.isBuiltinConnection()) {
        selection.setConnectionError(TessalAppText::string(
            "statusImportBusy",
            "Select On this computer and finish the current task or download before importing a model."));
        return;
    }
    // A variant with an Ollama tag is an ordinary pull: the requested local name is not used, and
    // downloadModel does its own checks and messages. The connection texts are cleared first so
    // that an earlier import's notice does not stay beside them.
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
        selection.setConnectionError(errorSentence(std::current_exception()));
        return;
    }
    // A taken name is refused before anything is transferred. The comparison is the catalogue's
    // rule for installed names, not plain string equality.
    for (const auto& installed : selection.models()) {
        if (ModelCatalog::sameInstalledName(installed.name, name)) {
            selection.setConnectionError(TessalAppText::bundle().format(
                "statusModelNameExists", "A model named %@ is already installed. Choose another local name.", {name}));
            return;
        }
    }
    // The engine the pulls reach, not a fixed address: an injected client may use
    // another port.
    auto client = std::make_shared<ModelSourceClient>(builtinEngineEndpoint());
    selection.setConnectionError(std::nullopt);
    selection.setConnectionStatus(
        TessalAppText::bundle().format("statusDownloadingVariant", "Downloading %@…", {request.variant.name}));

    TessalModelTransfer transfer{Uuid::random(), name, TessalModelTransferKind::ggufImport};
    QPointer<AppModel> weak(this);
    // Copied so that the operation, which runs later, needs neither the caller's request nor the
    // model's members to find them.
    auto executor = executor_;
    const auto start = startRuntime_;
    const ModelSourceVariant variant = request.variant;
    TessalModelTransferOperation operation;
    operation.execute = [weak, executor, start, client, variant,
                         name](const TessalModelTransferOperation::Progress& progress) {
        // The connection state belongs to the main thread, so the operation asks for it there. The
        // transfer's own stop token goes along, and a model that is gone counts as a cancellation.
        const bool connected = callOnMain<bool>(*executor, task::currentStopToken(), [weak]() -> bool {
            if (!weak) throw CancellationError();
            return weak->modelSelection_->isConnected();
        });
        // Runs outside the main-thread callback, so starting the engine does not hold up the
        // interface.
        if (!connected) start();
        // A cancel that arrived while the engine was starting takes effect here, before the import
        // begins.
        task::checkCancellation();
        return client->importModel(variant, name, progress);
    };
    operation.refreshModels = [weak](std::function<void()> done) {
        if (!weak) return done();
        weak->refreshModels(true, std::move(done));
    };
    operation.complete = [weak](const TessalModelTransferOperation::Outcome& outcome) {
        if (!weak) return;
        // The reference goes through the weak pointer and is valid only because of the test just
        // above.
        auto& selection = *weak->modelSelection_;
        if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
            selection.setConnectionError(errorSentence(*failure));
            return;
        }
        const std::string text = TessalAppText::bundle().format(
            "statusModelImported", "Imported %@. Select it in the model picker.", {std::get<std::string>(outcome)});
        // Success is shown both with the connection and in the application's status, while a
        // failure goes only to the connection error.
        selection.setConnectionStatus(text);
        weak->setStatusMessage(text);
    };
    modelDownloads_->start(std::move(transfer), std::move(operation));
}

void AppModel::cancelDownload() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Gives the kind of the transfer it cancelled, or nothing when none was active; in that case
    // no message is changed.
    const auto kind = modelDownloads_->cancel();
    if (!kind) return;
    // A cancelled pull is described as paused because it can be resumed, whereas an import has to
    // start again. The import's text also replaces its progress line in the connection status.
    if (*kind == TessalModelTransferKind::pull) {
        setStatusMessage(
            TessalAppText::string("statusDownloadPaused", "Download paused. You can resume it at any time."));
        return;
    }
    const std::string text =
        TessalAppText::string("statusImportCanceled", "Model import canceled. Choose the variant again to restart.");
    setStatusMessage(text);
    modelSelection_->setConnectionStatus(text);
}

}  // namespace tessal
