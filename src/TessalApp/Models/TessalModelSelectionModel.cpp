#include "TessalApp/Models/TessalModelSelectionModel.h"

#include "ModelDomain/Providers/ModelCatalog.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalModelData/Ollama/OllamaClient.h"

namespace tessal {

TessalModelSelectionModel::TessalModelSelectionModel(QObject* parent) : QObject(parent) {}

void TessalModelSelectionModel::prepareActiveConnection(KeyReader, std::function<bool()>, std::function<void()> done)
{
    done();
}

void TessalModelSelectionModel::startPeriodicRefresh(std::function<void()>) {}

void TessalModelSelectionModel::stop() { stopped_ = true; }

std::shared_ptr<ModelProvider> TessalModelSelectionModel::builtinClient() const
{
    if (!builtinClient_)
        builtinClient_ = std::make_shared<OllamaClient>(std::string("http://127.0.0.1:11434"));
    return builtinClient_;
}

std::string TessalModelSelectionModel::selectedModel() const
{
    return selectedModel_.value_or(std::string(ModelCatalog::recommendedCodingTag));
}

void TessalModelSelectionModel::setSelectedModel(std::string model)
{
    selectedModel_ = std::move(model);
    emit changed();
}

std::string TessalModelSelectionModel::inferenceLocationLabel() const
{
    return TessalAppText::string("workspaceThisMac", "On this computer");
}

std::string TessalModelSelectionModel::activeConnectionName() const
{
    return TessalAppText::string("builtinConnectionName", "Built-in engine");
}

}  // namespace tessal
