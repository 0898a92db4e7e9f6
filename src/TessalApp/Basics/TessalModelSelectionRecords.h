#pragma once

// The small records the model selection is built from and switched with: the built-in
// engine's saved choice, the builders of providers, an activation, the key a reader
// hands back, and the refresh outcome. The model itself is TessalModelSelectionModel.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/Error.h"
#include "Platform/UserDefaults.h"
#include "Platform/Uuid.h"

namespace tessal {

class ModelProvider;

// The user defaults that keep the built-in engine's selection.
struct TessalBuiltinModelPreferences {
    static constexpr const char* selectedModelKey = "selectedLocalModel";
    static constexpr const char* automaticSelectionKey = "automaticModelSelection";

    std::shared_ptr<UserDefaults> defaults;

    // True when the key is absent or holds no boolean.
    bool automaticallySelect() const;
    std::optional<std::string> selectedModel() const;
};

// How providers are made; both run on the main thread and throw on failure.
struct TessalModelProviderBuilders {
    std::function<std::shared_ptr<ModelProvider>(const ModelSettings&)> builtin;
    std::function<std::shared_ptr<ModelProvider>(const ModelConnectionProfile&, const std::string& apiKey)> configured;

    // The local engine client on the loopback address, and the provider factory.
    static TessalModelProviderBuilders standard();
};

// What the selection switches to; `id` absent is the built-in engine.
struct TessalModelConnectionActivation {
    std::optional<Uuid> id;
    std::shared_ptr<ModelProvider> provider;
    std::string model;
    bool automaticallySelect = false;
};

// Auto found no installed model it may use: for a chat, or for the development agent
// (the default), each with its own way out.
class TessalAutomaticModelSelectionError : public Error {
public:
    explicit TessalAutomaticModelSelectionError(bool forChat = false) : forChat_(forChat) {}
    bool forChat() const { return forChat_; }
    std::string message() const override;

private:
    bool forChat_;
};

// A key reader's answer: the key, or the error that stopped it; neither means the read
// was cancelled.
struct TessalKeyReadResult {
    TessalKeyReadResult() = default;
    TessalKeyReadResult(std::optional<std::string> key) : key(std::move(key)) {}
    static TessalKeyReadResult failure(std::exception_ptr error) {
        TessalKeyReadResult result;
        result.error = std::move(error);
        return result;
    }

    std::optional<std::string> key;
    std::exception_ptr error;
};

// The outcome of one listing of the active connection's models.
struct TessalModelCatalogRefresh {
    enum class Kind { skipped, refreshed, failed };
    Kind kind = Kind::skipped;
    std::string message;  // failed: the error's sentence

    static TessalModelCatalogRefresh skipped() { return {}; }
    static TessalModelCatalogRefresh refreshed() { return {Kind::refreshed, {}}; }
    static TessalModelCatalogRefresh failed(std::string message) { return {Kind::failed, std::move(message)}; }
};

// A model known only by name: size 0, nothing else reported.
LocalModel bareLocalModel(const std::string& name);

// The interface language's code ("en", "tr" or "uk"), read anew.
std::string interfaceLanguage();
// Ascending by name as a file manager sorts in `language`: case-insensitive, digit runs
// by value; names that compare equal keep their order.
void sortModelsByName(std::vector<LocalModel>& models, std::string_view language);

}  // namespace tessal
