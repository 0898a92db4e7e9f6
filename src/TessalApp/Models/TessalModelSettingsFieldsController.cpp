#include "TessalApp/Models/TessalModelSettingsFieldsController.h"

#include <algorithm>

namespace tessal {

TessalModelSettingsFieldsController::TessalModelSettingsFieldsController(QObject* parent) : QObject(parent) {}

void TessalModelSettingsFieldsController::setDraft(TessalModelSettingsDraft draft) {
    if (draft == draft_) return;
    draft_ = std::move(draft);
    emit changed();
}

void TessalModelSettingsFieldsController::setSupport(TessalModelThinkingSupport support) {
    bool different = support != support_;
    support_ = std::move(support);
    if (support_.kind() != TessalModelThinkingSupport::Kind::unverified) {
        const auto offered = choices();
        if (std::find(offered.begin(), offered.end(), draft_.thinking) == offered.end()) {
            draft_.thinking = {};
            different = true;
        }
    }
    if (different) emit changed();
}

void TessalModelSettingsFieldsController::setPlaceholders(QString context, QString output) {
    if (context == contextPlaceholder_ && output == outputPlaceholder_) return;
    contextPlaceholder_ = std::move(context);
    outputPlaceholder_ = std::move(output);
    emit changed();
}

void TessalModelSettingsFieldsController::setIncludesSampling(bool includes) {
    if (includes == includesSampling_) return;
    includesSampling_ = includes;
    emit changed();
}

void TessalModelSettingsFieldsController::setContextTokens(const QString& text) {
    if (text.toStdString() == draft_.budget.contextTokens) return;
    draft_.budget.contextTokens = text.toStdString();
    emit changed();
}

void TessalModelSettingsFieldsController::setMaxOutputTokens(const QString& text) {
    if (text.toStdString() == draft_.budget.maxOutputTokens) return;
    draft_.budget.maxOutputTokens = text.toStdString();
    emit changed();
}

void TessalModelSettingsFieldsController::setTemperature(const QString& text) {
    if (text.toStdString() == draft_.sampling.temperature) return;
    draft_.sampling.temperature = text.toStdString();
    emit changed();
}

void TessalModelSettingsFieldsController::setTopP(const QString& text) {
    if (text.toStdString() == draft_.sampling.topP) return;
    draft_.sampling.topP = text.toStdString();
    emit changed();
}

QVariantList TessalModelSettingsFieldsController::thinkingChoices() const {
    QVariantList titles;
    for (const auto& choice : choices()) titles.append(QString::fromStdString(choice.title()));
    return titles;
}

int TessalModelSettingsFieldsController::thinkingIndex() const {
    const auto all = choices();
    const auto found = std::find(all.begin(), all.end(), draft_.thinking);
    // Automatic is always the first choice.
    return found == all.end() ? 0 : static_cast<int>(found - all.begin());
}

void TessalModelSettingsFieldsController::chooseThinking(int index) {
    const auto all = choices();
    if (index < 0 || index >= static_cast<int>(all.size()) || all[index] == draft_.thinking) return;
    draft_.thinking = all[index];
    emit changed();
}

}  // namespace tessal
