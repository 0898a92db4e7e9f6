#pragma once

// The application as the model sub-models see it, for their tests: switches for the
// task gate and the shut-down, and a record of every call.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TessalApp/Models/TessalModelsHost.h"

namespace tessal::test {

class FakeModelsHost : public TessalModelsHost {
public:
    bool blocked = false;
    bool quitting = false;
    bool planAllowed = true;
    std::vector<std::string> calls;
    std::optional<std::string> error, status;
    std::optional<Uuid> activated, deleted;
    std::optional<ComposerMode> chosenMode;

    bool modelChangesBlocked() const override { return blocked; }
    void startModelEngine(std::function<void()> done) override {
        calls.push_back("startEngine");
        done();
    }
    void refreshInstalledModels(bool quiet, std::function<void()> done) override {
        calls.push_back(quiet ? "refresh quiet" : "refresh");
        done();
    }
    bool periodicRefreshBlocked() const override { return blocked; }
    std::optional<std::string> modelStatus() const override { return status; }
    void setErrorMessage(std::optional<TessalShownText> message) override {
        error = message ? std::optional(message->text()) : std::nullopt;
    }
    void setStatusMessage(std::optional<TessalShownText> message) override {
        status = message ? std::optional(message->text()) : std::nullopt;
    }
    void verifySelectedModelFeatures() override { calls.push_back("verify"); }
    void retrySelectedModelFeatures() override { calls.push_back("retry"); }
    TessalModelFeatureReport selectedModelFeatures() const override { return {}; }
    AgentEffort selectedEffort() const override { return AgentEffort::balanced; }
    bool canChooseComposerMode(ComposerMode) const override { return planAllowed; }
    void chooseComposerMode(ComposerMode mode) override { chosenMode = mode; }
    void activateModelConnection(std::optional<Uuid> id, std::function<void()> done) override {
        calls.push_back("activate");
        activated = id;
        done();
    }
    void deleteModelConnection(Uuid id, std::function<void()> done) override {
        calls.push_back("delete");
        deleted = id;
        done();
    }
    void endVoiceMode() override { calls.push_back("endVoice"); }
    bool isQuitting() const override { return quitting; }
    bool isAnswering() const override { return false; }
    bool hasProjectFolder() const override { return false; }
    void synchronizeLocalCredentials() override { calls.push_back("synchronize"); }
    void checkConnectionFeatures(std::shared_ptr<ModelProvider>, TessalModelFeatureSelection, std::stop_token,
                                 std::function<void(std::optional<TessalNativeToolVerification>)> done) override {
        calls.push_back("checkFeatures");
        done(TessalNativeToolVerification::verified);
    }
    void carryConnectionFeatures(const TessalModelFeatureSelection&) override { calls.push_back("carryFeatures"); }
    TessalModelFeatureReport connectionFeatureReport(const ModelConnectionProfile&, const LocalModel&) const override {
        return {};
    }
};

}  // namespace tessal::test
