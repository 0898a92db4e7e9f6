/*
 * Holds the form state behind the settings fields and derives what they show from three inputs:
 * the draft, the thinking support and the connection profile. Edits to the draft go through
 * setDraft, which drops equal values, emits `changed` and then calls `draftChanged`. Changing the
 * support can also rewrite the draft, while changing the profile affects only placeholders, hints
 * and visibility. Texts are stored as typed and not parsed here.
 */
#include "TessalApp/Models/TessalModelSettingsFieldsController.h"

#include <algorithm>

#include "Platform/Locale.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"
#include "TessalModelData/Catalog/TessalClaudeModelBudget.h"
#include "TessalModelData/Catalog/TessalDeepSeekModelBudget.h"

namespace tessal {

namespace {

std::string grouped(std::int64_t value) {
    return locale::formatInteger(value, locale::interfaceLocaleId(interfaceLanguage()), true);
}

// False without a profile, so the built-in engine is treated like any connection that is not
// Claude's.
bool isClaude(const std::optional<ModelConnectionProfile>& profile) {
    return profile && profile->kind == ModelProviderKind::anthropic;
}

}  // namespace

TessalModelSettingsFieldsController::TessalModelSettingsFieldsController(QObject* parent) : QObject(parent) {}

void TessalModelSettingsFieldsController::setDraft(TessalModelSettingsDraft draft) {
    // Stops a field that writes back the text it has just read from starting another round of
    // notifications.
    if (draft == draft_) return;
    draft_ = std::move(draft);
    emit changed();
    // Runs last, so the owner already finds the new draft in place when it is called.
    if (draftChanged) draftChanged();
}

void TessalModelSettingsFieldsController::setThinkingSupport(TessalModelThinkingSupport support) {
    if (support == support_) return;
    support_ = std::move(support);
    // Sent before the draft is looked at, because the offered options changed even if the choice
    // stays. A choice that must be reset sends `changed` a second time through setDraft.
    emit changed();
    // While the support is unverified the choice is kept, so a saved level is not lost before the
    // real options are known.
    if (support_.kind() == TessalModelThinkingSupport::Kind::unverified) return;
    const auto offered = choices();
    if (std::find(offered.begin(), offered.end(), draft_.thinking) != offered.end()) return;
    auto draft = draft_;
    draft.thinking = {};
    setDraft(std::move(draft));
}

void TessalModelSettingsFieldsController::setProfile(std::optional<ModelConnectionProfile> profile) {
    if (profile == profile_) return;
    profile_ = std::move(profile);
    emit changed();
}

void TessalModelSettingsFieldsController::setContextTokens(const QString& text) {
    // The edit is made on a copy because setDraft compares with draft_; changing the member in
    // place would look like no change and notify nobody. The other field setters do the same.
    auto draft = draft_;
    draft.budget.contextTokens = text.toStdString();
    setDraft(std::move(draft));
}

void TessalModelSettingsFieldsController::setMaxOutputTokens(const QString& text) {
    auto draft = draft_;
    draft.budget.maxOutputTokens = text.toStdString();
    setDraft(std::move(draft));
}

void TessalModelSettingsFieldsController::setTemperature(const QString& text) {
    auto draft = draft_;
    draft.sampling.temperature = text.toStdString();
    setDraft(std::move(draft));
}

void TessalModelSettingsFieldsController::setTopP(const QString& text) {
    auto draft = draft_;
    draft.sampling.topP = text.toStdString();
    setDraft(std::move(draft));
}

std::vector<TessalModelThinkingChoice> TessalModelSettingsFieldsController::choices() const {
    return TessalModelThinkingChoice::available(support_);
}

QStringList TessalModelSettingsFieldsController::thinkingOptions() const {
    QStringList titles;
    for (const auto& choice : choices()) titles.append(QString::fromStdString(choice.title()));
    return titles;
}

// Searches the same list that thinkingOptions takes its titles from, so the index fits the shown
// entries. A choice that is not offered shows entry 0 while the draft keeps it.
int TessalModelSettingsFieldsController::thinkingIndex() const {
    const auto offered = choices();
    const auto found = std::find(offered.begin(), offered.end(), draft_.thinking);
    return found == offered.end() ? 0 : static_cast<int>(found - offered.begin());
}

void TessalModelSettingsFieldsController::chooseThinking(int index) {
    const auto offered = choices();
    // An index outside the current list, such as -1 for no selection, leaves the draft untouched.
    if (index < 0 || index >= static_cast<int>(offered.size())) return;
    auto draft = draft_;
    draft.thinking = offered[static_cast<std::size_t>(index)];
    setDraft(std::move(draft));
}

std::optional<std::int64_t> TessalModelSettingsFieldsController::automaticContextTokens(
    const std::optional<ModelConnectionProfile>& profile) {
    if (!profile) return std::nullopt;
    // A Claude connection is answered here alone, even when the lookup finds nothing; the DeepSeek
    // limits are asked only for other kinds.
    if (isClaude(profile)) return TessalClaudeModelBudget::contextTokens(text::trimmed(profile->selectedModel));
    if (const auto published = TessalDeepSeekModelBudget::published(*profile)) return published->contextTokens;
    return std::nullopt;
}

std::optional<std::int64_t> TessalModelSettingsFieldsController::publishedOutputTokenLimit(
    const std::optional<ModelConnectionProfile>& profile) {
    if (!profile) return std::nullopt;
    if (isClaude(profile)) {
        const std::string model = text::trimmed(profile->selectedModel);
        // Only a published limit is reported. A Claude model without one goes on to the lookup
        // below instead of showing an assumed number.
        if (TessalClaudeModelBudget::hasPublishedLimits(model))
            return TessalClaudeModelBudget::maximumOutputTokens(model);
    }
    if (const auto published = TessalDeepSeekModelBudget::published(*profile)) return published->maximumOutputTokens;
    return std::nullopt;
}

// Formatted on each read in the interface language, so the `changed` from languageChanged is
// enough to refresh it.
QString TessalModelSettingsFieldsController::contextPlaceholder() const {
    const auto tokens = automaticContextTokens(profile_);
    if (!tokens) return QString::fromStdString(TessalAppText::string("appSettingsAutomatic", "Automatic"));
    return QString::fromStdString(
        TessalAppText::bundle().format("appSettingsAutomaticContextTokens", "Automatic (%@)", {grouped(*tokens)}));
}

QString TessalModelSettingsFieldsController::outputLimitText() const {
    const auto limit = publishedOutputTokenLimit(profile_);
    if (!limit) return {};
    return QString::fromStdString(TessalAppText::bundle().format(
        "appSettingsClaudeOutputLimit", "This model supports up to %@ output tokens.", {grouped(*limit)}));
}

// False with no profile, so the built-in engine shows no hint, just as an Ollama connection does
// not.
bool TessalModelSettingsFieldsController::showsRequestBudgetHint() const {
    return profile_ && profile_->kind != ModelProviderKind::ollama;
}

// True with no profile, so the built-in engine keeps its sampling and thinking fields.
bool TessalModelSettingsFieldsController::showsSamplingAndThinking() const { return !isClaude(profile_); }

}  // namespace tessal
