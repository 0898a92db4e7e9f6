/*
 * Turns one set of plain inputs into the composer's model menu: the choices, the features list and
 * the manage entry. A lock computed first decides whether models, connections and the manage entry
 * can be chosen. Entries are appended in display order, so moving a block moves it in the menu.
 * Nothing is kept between calls, so a caller has to build again after an input changes.
 */
#include "TessalApp/Models/TessalComposerModelMenuPresentation.h"

#include "ModelDomain/Providers/ModelCatalog.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"
#include "TessalLocalization/TessalFormatArgument.h"

namespace tessal {
namespace {

using Entry = TessalModelMenuEntry;
using Kind = TessalModelMenuEntry::Kind;

// The initialisers here and below follow the field order of TessalModelMenuEntry: kind, text,
// value, checkable, checked, enabled, toolTip. Reordering those fields would shift the values.
Entry separator() { return Entry{Kind::separator, {}, {}, false, false, false, {}}; }
Entry heading(std::string text) { return Entry{Kind::heading, std::move(text), {}, false, false, false, {}}; }
Entry line(std::string text) { return Entry{Kind::text, std::move(text), {}, false, false, false, {}}; }

// A name the catalog does not know counts as no helper, so it is not restricted to chat.
bool isHelper(const std::string& name) {
    const auto descriptor = ModelCatalog::descriptor(name);
    return descriptor && descriptor->role() == ModelRole::helper;
}

}  // namespace

TessalComposerModelMenuPresentation TessalComposerModelMenuPresentation::build(
    const TessalComposerModelMenuInputs& in) {
    TessalComposerModelMenuPresentation menu;
    // Either reason is enough: if the selection is manageable but a transfer runs, locked is true
    // and open is false.
    menu.locked = !in.canManageModelSelection || in.hasActiveTransfer;
    const bool open = !menu.locked;
    auto modelItem = [&](const LocalModel& model, std::string title) {
        // Without the callback no model is checked. This mark is independent of the one on the
        // Auto entry.
        const bool selected = in.isSelectedModel && in.isSelectedModel(model.name);
        // A helper stays listed but disabled when chatModeCompatible is false; other models then
        // depend on the lock alone.
        const bool helperLocked = isHelper(model.name) && !in.chatModeCompatible;
        return Entry{Kind::model, std::move(title), model.name, true, selected, open && !helperLocked, {}};
    };

    // Each lookup reads the string table's folder: the per-model templates are looked
    // up once, not once per installed model.
    const std::string rankedTemplate = TessalAppText::string("modelRankingChoice", "%@ · %@ pts");
    const std::string unratedTemplate = TessalAppText::string("modelRankingUnratedChoice", "%@ · Unrated");

    auto& choices = menu.choices;
    // Auto and its separator are added together, so without the built-in connection the menu does
    // not start with a separator.
    if (in.isBuiltinConnection) {
        choices.push_back(
            Entry{Kind::automatic,
                  TessalAppText::string("workspaceChooseAutomaticModel", "Auto — choose an installed model"),
                  {},
                  true,
                  in.automaticModelSelection,
                  open,
                  {}});
        choices.push_back(separator());
    }
    // An empty group adds no heading, here and in the two blocks below. The score goes into the
    // title only: model M with 80 points reads "M · 80 pts" in the fallback text, while the
    // entry's value stays M.
    if (!in.ranking.rankedModels.empty()) {
        choices.push_back(heading(TessalAppText::string("modelRankingTitle", "Coding Auto scores")));
        for (const auto& ranked : in.ranking.rankedModels)
            choices.push_back(modelItem(
                ranked.model,
                fillTextTemplate(rankedTemplate,
                                 {ranked.model.name, TessalModelScorePresentation::points(ranked.score, in.language)},
                                 in.language)));
    }
    if (!in.ranking.helperModels.empty()) {
        choices.push_back(heading(TessalAppText::string("modelRankingChatHelpers", "Chat helpers")));
        for (const auto& helper : in.ranking.helperModels) choices.push_back(modelItem(helper, helper.name));
    }
    if (!in.ranking.otherModels.empty()) {
        choices.push_back(heading(TessalAppText::string("modelRankingOtherModels", "Other models")));
        for (const auto& other : in.ranking.otherModels)
            choices.push_back(modelItem(other, fillTextTemplate(unratedTemplate, {other.name}, in.language)));
    }
    choices.push_back(separator());
    choices.push_back(Entry{Kind::builtinConnection,
                            TessalAppText::string("workspaceThisMac", "On this computer"),
                            {},
                            true,
                            in.isBuiltinConnection,
                            open,
                            {}});
    // The value is the identifier, so connections that share a name stay distinct. With no active
    // identifier the comparison is false and none is checked.
    for (const auto& profile : in.connectionProfiles)
        choices.push_back(Entry{
            Kind::connection, profile.name, profile.id.text(), true, in.activeConnectionID == profile.id, open, {}});
    choices.push_back(separator());
    // Left out in chat mode. It is enabled by canSelectPlanTarget, so the lock alone does not
    // disable it.
    if (in.mode != ComposerMode::chat)
        choices.push_back(Entry{Kind::plan,
                                TessalAppText::string("workspacePlan", "Plan"),
                                {},
                                true,
                                in.mode == ComposerMode::plan,
                                in.canSelectPlanTarget,
                                TessalAppText::string("workspacePlanAccessDescription",
                                                      "Plan · Read-only reasoning · Switch to Agent to implement")});
    choices.push_back(separator());

    auto& features = menu.features;
    bool anyUnverified = false;
    for (const auto& entry : in.report.features) {
        features.push_back(heading(TessalModelFeaturePresentation::title(entry.feature)));
        features.push_back(line(TessalModelFeaturePresentation::status(entry.status)));
        if (const auto reason = TessalModelFeaturePresentation::reason(entry.reason)) features.push_back(line(*reason));
        // One unverified feature is enough to offer the retry entry below, whatever the later
        // features report.
        anyUnverified = anyUnverified || entry.status == TessalModelFeatureStatus::unverified;
    }
    features.push_back(line(TessalAppText::string(
        "appModelFeaturesBudgetHint",
        "Effort levels still adjust task budgets. They do not select the provider’s reasoning level.")));
    // A running check takes the place of the retry entry. Retry ignores transfers: during one,
    // with a manageable selection and a connection, it stays enabled while the models above are
    // locked.
    if (in.isVerifying)
        features.push_back(
            line(TessalAppText::string("appModelFeaturesChecking", "Checking this model’s tool support…")));
    else if (anyUnverified)
        features.push_back(Entry{Kind::retry,
                                 TessalAppText::string("appModelFeaturesRetry", "Check model features"),
                                 {},
                                 false,
                                 false,
                                 in.canManageModelSelection && in.isConnected,
                                 {}});

    menu.manage = Entry{
        Kind::manage, TessalAppText::string("workspaceManageModels", "Manage Models…"), {}, false, false, open, {}};
    return menu;
}

}  // namespace tessal
