/*
 * Stands in for the application by noting what it is asked to do and answering at once. Each
 * method that takes a `done` runs it before returning, so a test can check results without an
 * executor as far as the host is concerned. Requests leave a word in `calls` or a value in a
 * field, and queries answer from switches or with defaults.
 */
#pragma once

// The application as the model sub-models see it, for their tests: its host calls with
// a record of each, and the shared objects the sub-models take beside it (the quit, the
// status lines, the model-change gate), with switches for the gates.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Models/TessalModelsHost.h"

namespace tessal::test {

class FakeModelsHost : public TessalModelsHost {
public:
    // Read by `periodicRefreshBlocked` alone. Setting it directly leaves the gate as it was;
    // `block` changes both together.
    bool blocked = false;
    bool planAllowed = true;
    // Holds the words in call order, so comparing the whole vector also proves that nothing else
    // was recorded. Queries add nothing, and a chosen composer mode goes to `chosenMode` instead.
    std::vector<std::string> calls;
    // An empty `activated` is ambiguous: either nothing was activated or the built-in engine was,
    // which is passed as no id. Look for "activate" in `calls` to tell them apart.
    std::optional<Uuid> activated, deleted;
    std::optional<ComposerMode> chosenMode;
    TessalQuitState quit;
    TessalStatusLines lines;
    TessalModelChangesGate gate;

    // Holds the model changes and the periodic refresh alike.
    void block(bool value) {
        blocked = value;
        gate.setResponding(value);
    }
    void beginQuit() { quit.beginQuit(); }
    std::optional<std::string> error() const {
        const auto shown = lines.shownError();
        return shown ? std::optional(shown->text()) : std::nullopt;
    }
    std::optional<std::string> status() const { return lines.status(); }
    void clearError() { lines.setErrorMessage(std::nullopt); }

    void startEngine(std::function<void()> done) override {
        calls.push_back("startEngine");
        done();
    }
    void refreshInstalledModels(bool quiet, std::function<void()> done) override {
        calls.push_back(quiet ? "refresh quiet" : "refresh");
        done();
    }
    bool periodicRefreshBlocked() const override { return blocked; }
    void verifySelectedModelFeatures() override { calls.push_back("verify"); }
    void retrySelectedModelFeatures() override { calls.push_back("retry"); }
    TessalModelFeatureReport selectedModelFeatures() const override { return {}; }
    bool canChooseComposerMode(ComposerMode) const override { return planAllowed; }
    void chooseComposerMode(ComposerMode mode) override { chosenMode = mode; }
    void activateConnection(std::optional<Uuid> id, std::function<void()> done) override {
        calls.push_back("activate");
        // Stored before `done` runs, so a completion that looks at the host already sees the id.
        activated = id;
        done();
    }
    void deleteConnection(Uuid id, std::function<void()> done) override {
        calls.push_back("delete");
        deleted = id;
        done();
    }
    void endVoiceMode() override { calls.push_back("endVoice"); }
    bool hasProjectFolder() const override { return false; }
    void synchronizeLocalCredentials() override { calls.push_back("synchronize"); }
    // Provider, selection and stop token are ignored: the answer is verified even for a check that
    // was asked to stop.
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
