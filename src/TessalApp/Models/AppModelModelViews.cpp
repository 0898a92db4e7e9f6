// What the model views read and choose: the composer's model menu, the inference
// selection label and the local engine card.

#include <QDesktopServices>
#include <QUrl>
#include <QVariantList>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/ByteCountFormat.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalInferenceSelectionPresentation.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"
#include "TessalModelData/Catalog/TessalResponseSpeedPolicy.h"

namespace tessal {
namespace {

constexpr const char* kEngineDownloadPage = "https://ollama.com/download/linux";

// These strings are the link between the menu and the views: entryMap sends them out and
// chooseModelMenuEntry compares them with what comes back. Renaming one here means changing the
// views that use it as well.
const char* kindName(TessalModelMenuEntry::Kind kind) {
    using Kind = TessalModelMenuEntry::Kind;
    // The switch has no default, so a compiler can warn about an enumerator that lacks a name. The
    // return after it covers values outside the enumeration.
    switch (kind) {
        case Kind::heading:
            return "heading";
        case Kind::separator:
            return "separator";
        case Kind::automatic:
            return "automatic";
        case Kind::model:
            return "model";
        case Kind::builtinConnection:
            return "builtinConnection";
        case Kind::connection:
            return "connection";
        case Kind::plan:
            return "plan";
        case Kind::text:
            return "text";
        case Kind::retry:
            return "retry";
        case Kind::manage:
            return "manage";
    }
    return "text";
}

QVariantMap entryMap(const TessalModelMenuEntry& entry) {
    return {{"kind", QString::fromLatin1(kindName(entry.kind))},
            {"text", QString::fromStdString(entry.text)},
            {"value", QString::fromStdString(entry.value)},
            {"checkable", entry.checkable},
            {"checked", entry.checked},
            {"enabled", entry.enabled},
            {"toolTip", QString::fromStdString(entry.toolTip)}};
}

QVariantList entryList(const std::vector<TessalModelMenuEntry>& entries) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries) list.append(entryMap(entry));
    return list;
}

QVariantMap menuMap(const TessalComposerModelMenuPresentation& menu) {
    return {{"choices", entryList(menu.choices)},
            {"features", entryList(menu.features)},
            {"manage", entryMap(menu.manage)},
            {"locked", menu.locked}};
}

}  // namespace

// Gathers the state of the composer, selection, downloads and feature checks into one set of
// inputs and builds the menu from it. Nothing is cached here, so each call reflects the state at
// that moment; modelMenuVersion does the comparing.
TessalComposerModelMenuPresentation AppModel::modelMenuPresentation() const {
    const auto& selection = *modelSelection_;
    TessalComposerModelMenuInputs inputs;
    inputs.mode = composer_->mode();
    inputs.canManageModelSelection = canManageModelSelection();
    inputs.hasActiveTransfer = modelDownloads_->hasActiveTransfer();
    inputs.isBuiltinConnection = selection.isBuiltinConnection();
    inputs.automaticModelSelection = selection.automaticModelSelection();
    inputs.connectionProfiles = selection.connectionProfiles();
    inputs.activeConnectionID = selection.activeConnectionID();
    inputs.isConnected = selection.isConnected();
    inputs.isVerifying = modelFeatures_->isVerifying();
    inputs.ranking = modelRanking();
    inputs.report = selectedFeatureReport();
    // The lambda refers to the selection model itself and not to a copy, so it may only be called
    // while that model exists.
    inputs.isSelectedModel = [&selection](const std::string& name) { return selection.isSelectedModel(name); };
    // An unset callback counts as compatible, and the test also keeps it from being called while
    // empty.
    inputs.chatModeCompatible = !composer_->isModeCompatible || composer_->isModeCompatible(ComposerMode::chat);
    // The plan entry is a toggle, so the mode to check is the one it would lead to: agent while in
    // plan mode, plan otherwise. The plan case in chooseModelMenuEntry picks its target the same
    // way.
    inputs.canSelectPlanTarget =
        canSelectComposerMode(composer_->mode() == ComposerMode::plan ? ComposerMode::agent : ComposerMode::plan);
    inputs.language = interfaceLanguage();
    return TessalComposerModelMenuPresentation::build(inputs);
}

QVariantMap AppModel::modelMenu() const { return menuMap(modelMenuPresentation()); }

// Lets a view fetch the menu only when it changed. A view holding version 3 gets just the version
// back while 3 is current; once the menu differs it gets the full menu together with version 4.
QVariantMap AppModel::modelMenuSince(int version) const {
    const int current = modelMenuVersion();
    if (current == version) return {{"version", current}};
    // The dereference relies on the modelMenuVersion call above, which stores a menu on its first
    // run. Asking for the version first also makes the stored menu the one that belongs to that
    // number.
    auto answer = menuMap(*lastModelMenu_);
    answer.insert(QStringLiteral("version"), current);
    return answer;
}

// Builds the current menu and compares it part by part with the one seen last. The number rises by
// one per difference noticed, not per change: two changes between calls count once, and a change
// that was undone in between is not counted. A part added to the presentation must be added to
// this comparison, or its changes go unnoticed.
int AppModel::modelMenuVersion() const {
    auto menu = modelMenuPresentation();
    const bool same = lastModelMenu_ && lastModelMenu_->choices == menu.choices &&
                      lastModelMenu_->features == menu.features && lastModelMenu_->manage == menu.manage &&
                      lastModelMenu_->locked == menu.locked;
    if (!same) {
        lastModelMenu_ = std::move(menu);
        ++modelMenuVersion_;
    }
    return modelMenuVersion_;
}

void AppModel::chooseModelMenuEntry(const QString& kind, const QString& value) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The entry is looked up anew: the menu may show an older state than the model's.
    const auto menu = modelMenuPresentation();
    const std::string wantedKind = kind.toStdString();
    const std::string wantedValue = value.toStdString();
    std::optional<TessalModelMenuEntry> entry;
    // The search does not stop at the first hit, so if kind and value occur twice the last one
    // counts, and features override choices.
    for (const auto* list : {&menu.choices, &menu.features})
        for (const auto& candidate : *list)
            if (kindName(candidate.kind) == wantedKind && candidate.value == wantedValue) entry = candidate;
    // The manage entry is in neither list and is therefore matched by its kind alone; the value
    // passed in plays no part.
    if (wantedKind == "manage") entry = menu.manage;
    // An entry that has vanished or been disabled since the view drew its menu is ignored without
    // a message.
    if (!entry || !entry->enabled) return;
    using Kind = TessalModelMenuEntry::Kind;
    // Choosing what already shows the checkmark changes nothing.
    if (entry->checked && entry->kind != Kind::plan) return;
    switch (entry->kind) {
        case Kind::automatic:
            useAutomaticModels();
            break;
        case Kind::model: {
            // A model that is not in the catalogue has no descriptor and is passed on as a
            // non-helper.
            const auto descriptor = ModelCatalog::descriptor(entry->value);
            useLocalModel(QString::fromStdString(entry->value), descriptor && descriptor->role() == ModelRole::helper);
            break;
        }
        case Kind::plan:
            // Plan is the one kind that gets past the checkmark test while checked, because
            // choosing it again leaves plan mode for agent mode.
            selectComposerMode(entry->checked ? ComposerMode::agent : ComposerMode::plan);
            break;
        case Kind::retry:
            // The checks kept for this selection are removed before the request, so that the retry
            // cannot be answered by an earlier result.
            modelFeatures_->removeChecks(currentFeatureSelection());
            requestModelFeatureVerification();
            break;
        case Kind::manage:
            appNavigation_->setShowSetup(true);
            break;
        default:
            // Switching connections comes with the connection screens.
            break;
    }
}

QVariantMap AppModel::inferenceSelection() const {
    const auto& selection = *modelSelection_;
    const auto profile = selection.activeConnectionProfile();
    // The policy receives a pointer into the local profile, valid for this call only, or null when
    // no connection profile is active.
    const auto speed =
        TessalResponseSpeedPolicy::effectiveSpeed(profile ? &*profile : nullptr, selection.selectedModel());
    return {{"modelName", QString::fromStdString(TessalInferenceSelectionPresentation::modelName(
                              selection.modelInUse(), selection.automaticModelSelection()))},
            {"effortTitle", QString::fromStdString(TessalEffortPresentation::title(composerEffort()))},
            {"fast", speed == TessalResponseSpeed::fast},
            {"fastTitle",
             QString::fromStdString(TessalInferenceSelectionPresentation::speedTitle(TessalResponseSpeed::fast))}};
}

QString AppModel::physicalMemoryText() const {
    // Uses the memory style of byte counts, unlike the model files and free storage, which use the
    // file style.
    const std::string amount =
        locale::formatByteCount(physicalMemoryBytes_, locale::ByteCountStyle::memory, interfaceLanguage());
    return QString::fromStdString(TessalAppText::bundle().format("appSettingsMemoryAmount", "%@ memory", {amount}));
}

QVariantMap AppModel::featureNotice() const { return featureNoticeOf(selectedFeatureReport()); }

// Works from the report alone and reads no state of the application model. Lines and reasons that
// do not apply become empty strings, so every key is present in each answer.
QVariantMap AppModel::featureNoticeOf(const TessalModelFeatureReport& report) {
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

QString AppModel::modelScoreLabel(const QVariant& score) const {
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

void AppModel::openEngineDownloadPage() {
    const QUrl page(QString::fromLatin1(kEngineDownloadPage));
    if (page.scheme() == QLatin1String("https")) QDesktopServices::openUrl(page);
}

void AppModel::openModelDetails(const QString& tag) {
    // The catalogue's own address, never one a view hands in.
    const auto entry = ModelCatalog::descriptor(tag.toStdString());
    // The entry found must carry exactly the tag asked for, so a name that merely resolves to a
    // catalogue entry opens nothing.
    if (!entry || entry->tag() != tag.toStdString()) return;
    const QUrl page(QString::fromStdString(entry->documentationURL()));
    if (page.scheme() == QLatin1String("https")) QDesktopServices::openUrl(page);
}

}  // namespace tessal
