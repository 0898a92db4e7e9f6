/*
 * Gathers the current state of the selection, the transfers, the feature checks, the manager and
 * the composer into one menu presentation and hands it to the views as plain maps. Reading,
 * versioning and choosing all start from modelMenuPresentation(), which builds the entries anew on
 * each call. The last compared menu and its number are shared by refresh(), modelMenuVersion() and
 * modelMenuSince(), so the number moves only where the comparison runs. A choice comes back as a
 * kind and a value, is matched against a fresh menu and then passed to the manager, the host or
 * the navigation.
 */
#include "TessalApp/Models/TessalModelMenuModel.h"

#include <QMetaMethod>
#include <QPointer>
#include <QVariantList>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalInferenceSelectionPresentation.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Models/TessalModelsHost.h"
#include "TessalModelData/Catalog/TessalResponseSpeedPolicy.h"

namespace tessal {
namespace {

// These strings are a two-way key: entryMap() sends them to the views and chooseModelMenuEntry()
// matches what comes back against them, so changing one must be done on both sides.
const char* kindName(TessalModelMenuEntry::Kind kind) {
    using Kind = TessalModelMenuEntry::Kind;
    // Without a default case a compiler can warn when a new kind has no name here.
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
    // Reached only by a value outside the cases above; it then shows as plain text.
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

// Carries the four parts that modelMenuVersion() compares. A part added here has to be compared
// there too, or its change would leave the version as it was and the views would keep the old
// menu.
QVariantMap menuMap(const TessalComposerModelMenuPresentation& menu) {
    return {{"choices", entryList(menu.choices)},
            {"features", entryList(menu.features)},
            {"manage", entryMap(menu.manage)},
            {"locked", menu.locked}};
}

}  // namespace

// The collaborators are kept as plain pointers and the host as a reference, so they must outlive
// this object. The composer must not be null, because its view is asked for in the body.
TessalModelMenuModel::TessalModelMenuModel(TessalModelsHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      host_(host),
      selection_(collaborators.selection),
      downloads_(collaborators.downloads),
      features_(collaborators.features),
      composer_(collaborators.composer),
      manager_(collaborators.manager),
      navigation_(collaborators.navigation),
      executor_(std::move(collaborators.executor)) {
    // The entries follow these; the Plan entry's gate is the chats' mode gate, which the
    // application connects.
    connect(composer_, &TessalComposerModel::modeChanged, this, &TessalModelMenuModel::refresh);
    connect(selection_, &TessalModelSelectionModel::changed, this, &TessalModelMenuModel::refresh);
    connect(downloads_, &TessalModelDownloads::activeChanged, this, &TessalModelMenuModel::refresh);
    connect(features_, &TessalModelFeatureState::changed, this, &TessalModelMenuModel::refresh);
    // The gate is itself an input to the entries, so its change has to lead to a new comparison.
    connect(manager_, &TessalModelManagerModel::canManageModelSelectionChanged, this, &TessalModelMenuModel::refresh);
    // The composer shows the inference selection's label, which reads the selection, the
    // composer's mode and its effort, and its texts the language.
    auto* view = composer_->view();
    // The composer's view keeps this source, so it holds the menu weakly: once the menu is gone
    // the label's value is an empty map rather than a call on a destroyed object.
    view->setSource(TessalComposerViewState::inferenceSelectionValue,
                    [menu = QPointer(this)] { return menu ? menu->inferenceSelection() : QVariantMap(); });
    // The view is also the receiver in the connections below, so Qt drops them with it and the
    // captured pointer is not used after the view's end.
    const auto refreshLabel = [view] { view->refresh(TessalComposerViewState::inferenceSelectionValue); };
    connect(composer_, &TessalComposerModel::modeChanged, view, refreshLabel);
    connect(composer_, &TessalComposerModel::effortChanged, view, refreshLabel);
    connect(selection_, &TessalModelSelectionModel::changed, view, refreshLabel);
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, view, refreshLabel);
}

void TessalModelMenuModel::refresh() {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TessalModelMenuModel::menuChanged);
    // Building the entries is skipped while nobody listens. Nothing is lost by that, since the
    // next version request compares with the last menu that was kept.
    if (!isSignalConnected(signal)) return;
    // Must be read before modelMenuVersion(), which may advance the same counter: 3 before and 4
    // after emits, 3 and 3 stays silent.
    const int before = version_;
    if (modelMenuVersion() != before) emit menuChanged();
}

TessalComposerModelMenuPresentation TessalModelMenuModel::modelMenuPresentation() const {
    const auto& selection = *selection_;
    TessalComposerModelMenuInputs inputs;
    inputs.mode = composer_->mode();
    inputs.canManageModelSelection = manager_->canManageModelSelection();
    inputs.hasActiveTransfer = downloads_->hasActiveTransfer();
    inputs.isBuiltinConnection = selection.isBuiltinConnection();
    inputs.automaticModelSelection = selection.automaticModelSelection();
    inputs.connectionProfiles = selection.connectionProfiles();
    inputs.activeConnectionID = selection.activeConnectionID();
    inputs.isConnected = selection.isConnected();
    inputs.isVerifying = features_->isVerifying();
    inputs.ranking = manager_->modelRanking();
    inputs.report = host_.selectedModelFeatures();
    inputs.isSelectedModel = [&selection](const std::string& name) { return selection.isSelectedModel(name); };
    // The composer's check is an optional callback; when none is set, chat counts as compatible.
    inputs.chatModeCompatible = !composer_->isModeCompatible || composer_->isModeCompatible(ComposerMode::chat);
    // Asks about the mode that choosing the Plan entry would lead to: agent while in plan mode,
    // plan from any other mode.
    inputs.canSelectPlanTarget =
        host_.canChooseComposerMode(composer_->mode() == ComposerMode::plan ? ComposerMode::agent : ComposerMode::plan);
    inputs.language = interfaceLanguage();
    return TessalComposerModelMenuPresentation::build(inputs);
}

QVariantMap TessalModelMenuModel::modelMenu() const { return menuMap(modelMenuPresentation()); }

QVariantMap TessalModelMenuModel::modelMenuSince(int version) const {
    // Has to run before lastMenu_ is dereferenced, because it fills it on the first call. The
    // first call also raises the version from 0 to 1, so a caller that starts with 0 receives the
    // whole menu.
    const int current = modelMenuVersion();
    if (current == version) return {{"version", current}};
    auto answer = menuMap(*lastMenu_);
    answer.insert(QStringLiteral("version"), current);
    return answer;
}

int TessalModelMenuModel::modelMenuVersion() const {
    auto menu = modelMenuPresentation();
    // With no menu kept yet this is false, so the first build counts as a change.
    const bool same = lastMenu_ && lastMenu_->choices == menu.choices && lastMenu_->features == menu.features &&
                      lastMenu_->manage == menu.manage && lastMenu_->locked == menu.locked;
    if (!same) {
        lastMenu_ = std::move(menu);
        ++version_;
    }
    return version_;
}

void TessalModelMenuModel::chooseModelMenuEntry(const QString& kind, const QString& value) {
    // The choice reads and changes models that belong to the main thread.
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The entry is looked up anew: the menu may show an older state than the model's.
    const auto menu = modelMenuPresentation();
    const std::string wantedKind = kind.toStdString();
    const std::string wantedValue = value.toStdString();
    std::optional<TessalModelMenuEntry> entry;
    // The search runs on after a match, so of two entries with the same kind and value the last
    // one counts, with features after choices.
    for (const auto* list : {&menu.choices, &menu.features})
        for (const auto& candidate : *list)
            if (kindName(candidate.kind) == wantedKind && candidate.value == wantedValue) entry = candidate;
    // The manage entry stands outside both lists and is found by its kind alone; its value is
    // ignored.
    if (wantedKind == "manage") entry = menu.manage;
    // Also ends the call when the entry has vanished or become disabled since the view drew it.
    if (!entry || !entry->enabled) return;
    using Kind = TessalModelMenuEntry::Kind;
    // Choosing the model that already shows the checkmark changes nothing; Auto and Plan
    // act each time (Auto chooses again among the installed models).
    if (entry->checked && entry->kind != Kind::plan && entry->kind != Kind::automatic) return;
    switch (entry->kind) {
        case Kind::automatic:
            manager_->useAutomaticModels();
            break;
        case Kind::model: {
            // A model without a catalogue descriptor is passed on with forChat false; only a
            // catalogue helper is chosen for chat.
            const auto descriptor = ModelCatalog::descriptor(entry->value);
            manager_->useLocalModel(QString::fromStdString(entry->value),
                                    descriptor && descriptor->role() == ModelRole::helper);
            break;
        }
        case Kind::plan:
            // A checked Plan entry leads to agent, not to the mode held before: from chat,
            // choosing Plan twice ends in agent.
            host_.chooseComposerMode(entry->checked ? ComposerMode::agent : ComposerMode::plan);
            break;
        case Kind::retry:
            host_.retrySelectedModelFeatures();
            break;
        case Kind::manage:
            navigation_->setShowSetup(true);
            break;
        default:
            // Switching connections comes with the connection screens.
            break;
    }
}

QVariantMap TessalModelMenuModel::inferenceSelection() const {
    const auto& selection = *selection_;
    const auto profile = selection.activeConnectionProfile();
    // The speed is worked out for the selected model, while the name below comes from the model in
    // use, which also depends on chat mode and effort. The pointer refers to the local profile and
    // holds only for this call; null means no active profile.
    const auto speed =
        TessalResponseSpeedPolicy::effectiveSpeed(profile ? &*profile : nullptr, selection.selectedModel());
    const std::string inUse = selection.modelInUse(composer_->mode() == ComposerMode::chat, composer_->effort());
    // The title of the fast speed is filled in even when `fast` is false, so a view has to test
    // the flag before showing it.
    return {{"modelName", QString::fromStdString(TessalInferenceSelectionPresentation::modelName(
                              inUse, selection.automaticModelSelection()))},
            {"effortTitle", QString::fromStdString(TessalEffortPresentation::title(composer_->effort()))},
            {"fast", speed == TessalResponseSpeed::fast},
            {"fastTitle",
             QString::fromStdString(TessalInferenceSelectionPresentation::speedTitle(TessalResponseSpeed::fast))}};
}

}  // namespace tessal
