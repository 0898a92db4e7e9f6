#include "TessalApp/Models/TessalModelSourceSection.h"

#include <algorithm>

#include "Platform/ByteCountFormat.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"

namespace tessal {

TessalModelSourceSection::TessalModelSourceSection(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      manager_(collaborators.manager),
      selection_(collaborators.selection),
      executor_(std::move(collaborators.executor)),
      physicalMemoryBytes_(collaborators.physicalMemoryBytes),
      discover_([](const std::string& endpoint, const std::string& url) {
          // Every discovery asks a client of its own.
          ModelSourceClient client(endpoint);
          return client.discover(url);
      }) {
    connect(manager_, &TessalModelManagerModel::canChangeConnectionChanged, this, &TessalModelSourceSection::changed);
    connect(selection_, &TessalModelSelectionModel::changed, this, &TessalModelSourceSection::changed);
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (discoveryError_) emit changed();
    });
}

TessalModelSourceSection::~TessalModelSourceSection() {
    if (discoveryTask_) discoveryTask_->request_stop();
}

void TessalModelSourceSection::setImportName(const QString& name) {
    if (name.toStdString() == importName_) return;
    importName_ = name.toStdString();
    emit changed();
}

std::vector<std::string> TessalModelSourceSection::precisions() const {
    return TessalModelPrecisionChoice::available(variants_);
}

std::vector<ModelSourceVariant> TessalModelSourceSection::filteredVariants() const {
    return TessalModelPrecisionChoice::narrowed(variants_, selectedPrecision_);
}

std::optional<ModelSourceVariant> TessalModelSourceSection::selectedVariant() const {
    for (auto& variant : filteredVariants())
        if (variant.id == selectedVariantID_) return variant;
    return std::nullopt;
}

std::string TessalModelSourceSection::variantDetails(const ModelSourceVariant& variant, const std::string& language) {
    std::vector<std::string> parts;
    if (variant.parameterSize) parts.push_back(*variant.parameterSize);
    if (variant.quantization) parts.push_back(*variant.quantization);
    if (variant.sizeBytes)
        parts.push_back(TessalAppText::bundle().format(
            "appSettingsWeightSize", "%@ weights",
            {locale::formatByteCount(*variant.sizeBytes, locale::ByteCountStyle::file, language)}));
    else if (parts.empty())
        parts.push_back(TessalAppText::string("appSettingsMissingFileDetails",
                                              "Size and precision are not published for this file."));
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : " \u00B7 ") + part;
    return joined;
}

QVariantList TessalModelSourceSection::precisionChoices() const {
    const auto values = precisions();
    if (values.empty()) return {};
    QVariantList choices{QVariantMap{
        {"value", QString()},
        {"label", QString::fromStdString(TessalAppText::string("appSettingsAllAvailable", "All available"))}}};
    for (const auto& value : values)
        choices.append(QVariantMap{{"value", QString::fromStdString(value)},
                                   {"label", QString::fromStdString(TessalModelPrecisionLabel::text(value))}});
    return choices;
}

int TessalModelSourceSection::precisionIndex() const {
    return TessalModelPrecisionChoice::row(precisions(), selectedPrecision_);
}

QVariantList TessalModelSourceSection::variantChoices() const {
    QVariantList choices;
    for (const auto& variant : filteredVariants())
        choices.append(
            QVariantMap{{"id", QString::fromStdString(variant.id)}, {"name", QString::fromStdString(variant.name)}});
    return choices;
}

int TessalModelSourceSection::variantIndex() const {
    const auto kept = filteredVariants();
    for (std::size_t index = 0; index < kept.size(); ++index)
        if (kept[index].id == selectedVariantID_) return static_cast<int>(index);
    return -1;
}

QString TessalModelSourceSection::selectedDetails() const {
    const auto variant = selectedVariant();
    return variant ? QString::fromStdString(variantDetails(*variant, interfaceLanguage())) : QString();
}

bool TessalModelSourceSection::selectedHasTag() const {
    const auto variant = selectedVariant();
    return variant && variant->ollamaTag;
}

bool TessalModelSourceSection::exceedsMemory() const {
    const auto variant = selectedVariant();
    // A warning only: the import stays possible.
    return variant && variant->sizeBytes && physicalMemoryBytes_ < *variant->sizeBytes;
}

bool TessalModelSourceSection::changeGuard() const { return manager_ && manager_->canChangeConnection(); }

bool TessalModelSourceSection::canDiscover() const {
    return !text::isWhitespaceOrEmpty(sourceURL_.toStdString()) && !isDiscovering_ && changeGuard();
}

bool TessalModelSourceSection::canImport() const {
    const auto variant = selectedVariant();
    if (!variant || !changeGuard() || !selection_) return false;
    return selection_->isBuiltinConnection() && selection_->isConnected() &&
           (variant->ollamaTag || !text::isWhitespaceOrEmpty(importName_));
}

bool TessalModelSourceSection::showsChooseLocalHint() const { return selection_ && !selection_->isBuiltinConnection(); }

void TessalModelSourceSection::editLink(const QString& text) {
    if (text == sourceURL_) return;
    sourceURL_ = text;
    cancelDiscovery();
    variants_.clear();
    selectedVariantID_.clear();
    selectedPrecision_.clear();
    importName_.clear();
    discoveryError_.reset();
    emit changed();
}

void TessalModelSourceSection::cancelDiscovery() {
    discoveryID_ = Uuid::random();
    if (discoveryTask_) discoveryTask_->request_stop();
    discoveryTask_.reset();
    if (isDiscovering_) {
        isDiscovering_ = false;
        emit changed();
    }
}

void TessalModelSourceSection::discover() {
    if (!changeGuard() || isDiscovering_) return;
    const std::string link = text::trimmed(sourceURL_.toStdString());
    const auto parsed = URLComponents::parse(link);
    if (!parsed || !parsed->scheme) {
        discoveryError_ = TessalShownText::key("appSettingsCompleteSourceURL", "Enter a complete model source URL.");
        emit changed();
        return;
    }
    cancelDiscovery();
    const Uuid token = Uuid::random();
    discoveryID_ = token;
    isDiscovering_ = true;
    discoveryError_.reset();
    variants_.clear();
    auto task = std::make_shared<std::stop_source>();
    discoveryTask_ = task;
    emit changed();

    QPointer<TessalModelSourceSection> weak(this);
    startDetachedWork(task->get_token(), [weak, executor = executor_, discover = discover_,
                                          endpoint = manager_->builtinEngineEndpoint(), link, token] {
        std::vector<ModelSourceVariant> result;
        std::exception_ptr failure;
        try {
            result = discover(endpoint, link);
            // A result that comes after the cancel counts as a failure.
            task::checkCancellation();
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, token, result = std::move(result), failure]() mutable {
            if (weak) weak->finishDiscovery(token, std::move(result), failure);
        });
    });
}

void TessalModelSourceSection::finishDiscovery(const Uuid& token, std::vector<ModelSourceVariant> result,
                                               std::exception_ptr failure) {
    // A superseded discovery leaves everything to its successor.
    if (token != discoveryID_) return;
    if (!failure) {
        variants_ = std::move(result);
        selectedPrecision_.clear();
        if (variants_.empty()) {
            selectedVariantID_.clear();
            discoveryError_ = TessalShownText::key("appSettingsNoSupportedVariant",
                                                   "This source did not publish a supported model variant.");
        } else {
            selectedVariantID_ = variants_.front().id;
            importName_ = ModelSourceClient::suggestedModelName(variants_.front());
        }
    } else if (!isCancellation(failure)) {
        discoveryError_ = TessalShownText::sentenceOf(failure);
    }
    isDiscovering_ = false;
    discoveryTask_.reset();
    emit changed();
}

void TessalModelSourceSection::selectPrecision(int index) {
    const auto values = precisions();
    const std::string value = index <= 0 || index > static_cast<int>(values.size()) ? std::string() : values[index - 1];
    if (value == selectedPrecision_) return;
    selectedPrecision_ = value;
    selectFirstVariantIfNeeded();
    emit changed();
}

void TessalModelSourceSection::selectVariant(int index) {
    const auto kept = filteredVariants();
    if (index < 0 || index >= static_cast<int>(kept.size()) || kept[index].id == selectedVariantID_) return;
    selectedVariantID_ = kept[index].id;
    proposeName();
    emit changed();
}

void TessalModelSourceSection::selectFirstVariantIfNeeded() {
    const auto kept = filteredVariants();
    if (std::any_of(kept.begin(), kept.end(),
                    [this](const ModelSourceVariant& variant) { return variant.id == selectedVariantID_; }))
        return;
    selectedVariantID_ = kept.empty() ? std::string() : kept.front().id;
    proposeName();
}

void TessalModelSourceSection::proposeName() {
    if (const auto variant = selectedVariant()) importName_ = ModelSourceClient::suggestedModelName(*variant);
}

void TessalModelSourceSection::importSelected() {
    const auto variant = selectedVariant();
    if (!canImport() || !variant) return;
    // The name goes as typed; the manager trims and checks it.
    manager_->importModelVariant({*variant, importName_});
}

}  // namespace tessal
