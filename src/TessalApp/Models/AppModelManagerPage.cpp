// The rest of what the model manager's page shows and asks: its activity and
// unavailable-model notices, its footer, the custom model block, the other installed
// models, the connection rows and their actions, and the one quiet refresh each
// opening of the page runs. Plain tables for the views; the decisions are the
// presentations' and the operations the application model's own.

#include <QMetaMethod>
#include <QPointer>

#include "Platform/ByteCountFormat.h"
#include "Platform/Fnv1a.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalCustomModelPresentation.h"
#include "TessalApp/Models/TessalModelConnectionRows.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

namespace {

QString managerText(const std::string& text) { return QString::fromStdString(text); }

QVariantMap pageNotice(const QString& text, const char* symbol) {
    return {{"text", text}, {"symbol", QString::fromLatin1(symbol)}};
}

}  // namespace

QVariantMap AppModel::managerPage() const {
    const auto& selection = *modelSelection_;
    const auto& downloads = *modelDownloads_;
    // Stays an empty map when neither notice applies. The result always has the same keys, with an
    // empty value meaning there is nothing to show.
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
    QString unavailable;
    // No warning is given while disconnected, nor under automatic selection, where the user has
    // not insisted on one model.
    if (selection.isConnected() && !selection.automaticModelSelection() && !selection.modelIsAvailable())
        unavailable = managerText(TessalAppText::bundle().format(
            "appSettingsSelectedUnavailable",
            "Your selected model, %@, is unavailable from this connection. Choose an available model or check its "
            "server; manual selection never falls back silently.",
            {selection.selectedModel()}));
    // The lists of the built-in engine, over one ranking.
    QVariantList cards, otherModels;
    // On any other connection both lists stay empty and the ranking is not computed.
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

QVariantMap AppModel::customModels() const {
    const auto& downloads = *modelDownloads_;
    QString active;
    // A transfer of a catalogue model leaves active empty, so an empty activeTag does not mean
    // that nothing is running; canDownload below covers every transfer.
    if (downloads.hasActiveTransfer() &&
        TessalCustomModelPresentation::isCustomTag(downloads.activeTag().toStdString()))
        active = downloads.activeTag();
    QVariantList paused;
    for (const auto& tag : TessalCustomModelPresentation::pausedCustomTags(downloads.pausedTags()))
        paused.append(QString::fromStdString(tag));
    // canDownload only reflects the moment the table was made. downloadModel repeats these tests
    // when it is called, as the state may have changed since.
    return {
        {"activeTag", active},
        {"paused", paused},
        {"canDownload", modelSelection_->isConnected() && !downloads.hasActiveTransfer() && canManageModelSelection()}};
}

QVariantList AppModel::otherInstalledModelsOf(const TessalModelRankingPresentation& ranking) const {
    const auto& selection = *modelSelection_;
    QVariantList rows;
    for (const auto& model : TessalCustomModelPresentation::uncataloguedModels(ranking)) {
        QVariantMap row{{"name", QString::fromStdString(model.name)},
                        {"selected", selection.isSelectedModel(model.name)}};
        // The key is missing when the ranking has no score for the model, so a reader has to tell
        // that apart from a score of zero.
        if (const auto score = ranking.score(model.name)) row["score"] = *score;
        rows.append(row);
    }
    return rows;
}

QString AppModel::installedModelDetails(const QString& name) const {
    const std::string wanted = name.toStdString();
    for (const auto& model : modelSelection_->models()) {
        // Compares exact names, so the caller has to pass the name as the installed list gives it.
        if (model.name != wanted) continue;
        std::string details = locale::formatByteCount(model.size, locale::ByteCountStyle::file, interfaceLanguage());
        // An absent part is dropped together with its separator: a model with only a quantization
        // gives the size, one dot and the quantization.
        for (const auto& part : {model.parameterSize, model.quantization})
            if (part) details += " \u00B7 " + *part;
        return QString::fromStdString(details);
    }
    // An unknown name, such as a model removed in the meantime, gives an empty string.
    return {};
}

QVariantList AppModel::connectionRows() const {
    const auto& selection = *modelSelection_;
    QVariantList rows;
    // A row without an id is passed on with an empty string, so the views get a value under every
    // key.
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

bool AppModel::canChangeConnection() const {
    // Stricter than the rule for changing models: a running transfer or an unfinished connection
    // operation also blocks a change of connection.
    return canManageModelSelection() && !modelDownloads_->hasActiveTransfer() &&
           !modelSelection_->connectionOperationInProgress();
}

// Gathers many changes into one check: the first call queues it, and further calls before it runs
// return at once. Ten changes in one turn of the event loop cost one digest and at most one
// signal.
void AppModel::queueManagerCheck() {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&AppModel::managerRevisionChanged);
    // Without a listener nothing is queued and the flag stays clear, so the first call after a
    // view connects works as usual.
    if (managerCheckQueued_ || !isSignalConnected(signal)) return;
    managerCheckQueued_ = true;
    // Queued, so the digest is taken after the current changes are complete. With this object as
    // the context, Qt drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal is sent, so a change made by one of its receivers can
            // queue a new check.
            managerCheckQueued_ = false;
            const std::uint64_t digest = managerDigest();
            // An unchanged digest normally ends the check without a signal; featuresChanged_
            // forces a new revision all the same.
            if (digest == managerDigest_ && !featuresChanged_) return;
            // The new digest and revision are stored before the signal, so receivers read the
            // current revision and a later check compares against this state.
            managerDigest_ = digest;
            featuresChanged_ = false;
            ++managerRevision_;
            emit managerRevisionChanged();
        },
        Qt::QueuedConnection);
}

// queueManagerCheck compares this value to decide whether the page must be read again. When a
// table starts to show something new, that value has to be added here too, or a change in it alone
// will send no signal.
std::uint64_t AppModel::managerDigest() const {
    // Every input of the page's tables, each ended by a byte no text holds.
    Fnv1a digest;
    auto add = [&digest](std::string_view text) {
        digest.add(text);
        // Without the end mark, the texts "ab" and "c" would give the same digest as "a" and "bc".
        // The byte 0xFF does not occur in valid UTF-8.
        digest.add("\xFF");
    };
    auto flag = [&add](bool value) { add(value ? "1" : "0"); };
    const auto& selection = *modelSelection_;
    const auto& downloads = *modelDownloads_;
    flag(selection.isBuiltinConnection());
    add(selection.activeConnectionIDText().toStdString());
    flag(selection.isConnected());
    flag(selection.automaticModelSelection());
    add(selection.selectedModel());
    for (const auto& model : selection.models()) {
        add(model.name);
        add(std::to_string(model.size));
        add(model.parameterSize.value_or(""));
        add(model.quantization.value_or(""));
        // value_or returns a temporary vector, which the range-based loop keeps alive until it
        // ends.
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
    // Not implied by the flag above: it also brings in whether a connection operation is in
    // progress, which no other line here covers.
    flag(canChangeConnection());
    flag(downloads.hasActiveTransfer());
    add(downloads.activeTag().toStdString());
    flag(downloads.activeIsImport());
    for (const auto& tag : downloads.pausedTags()) add(tag);
    add(toRaw(composerEffort()));
    // The tables hold finished texts, so a change of language has to alter the digest even when
    // the models stay the same.
    add(interfaceLanguage());
    return digest.value();
}

int AppModel::startPageRefresh() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const int ticket = ++pageRefreshTicket_;
    // The subscript creates the ticket's stop source, and the map keeps it until the refresh ends
    // or is cancelled. The token is taken before the refresh starts, because the completion below
    // erases the entry.
    const std::stop_token token = pageRefreshes_[ticket].get_token();
    QPointer<AppModel> weak(this);
    refreshModelList(
        true, TessalModelSelectionModel::Progress::shown,
        [weak, ticket] {
            // Harmless after cancelPageRefresh, since erasing a ticket that is already gone does
            // nothing.
            if (weak) weak->pageRefreshes_.erase(ticket);
        },
        token);
    return ticket;
}

void AppModel::cancelPageRefresh(int ticket) {
    const auto found = pageRefreshes_.find(ticket);
    // A finished, cancelled or unknown ticket is ignored, so a view may cancel without knowing
    // whether its refresh has ended.
    if (found == pageRefreshes_.end()) return;
    // The stop must be requested before the entry goes: destroying a stop source does not itself
    // signal its tokens.
    found->second.request_stop();
    pageRefreshes_.erase(found);
}

void AppModel::openBilling() {
    appNavigation_->setShowSetup(false);
    voice_->end(true);
    // The section is set before the destination, so the settings are already on billing when they
    // become the destination.
    appNavigation_->setSettingsSection(TessalAppNavigationState::SettingsSection::billing);
    appNavigation_->setDestination(TessalAppNavigationState::Destination::settings);
}

}  // namespace tessal
