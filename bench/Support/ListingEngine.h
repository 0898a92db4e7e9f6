// A model engine for the benchmarks that lists the models it was given and does nothing else;
// a benchmark of real requests uses the scripted engine of tests/support instead.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"

namespace tessal::bench {

class ListingEngine : public ModelProvider {
public:
    explicit ListingEngine(std::vector<LocalModel> models = {}) : listed(std::move(models)) {}
    std::vector<LocalModel> listed;
    std::vector<LocalModel> models() override { return listed; }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        return {};
    }
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override {
        return LocalModel{model, 1, std::nullopt, std::nullopt, std::nullopt};
    }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        throw ModelProviderError::unsupportedTools();
    }
};

}  // namespace tessal::bench
