#pragma once

// The Python MCP server of the integration tests (tests/fixtures/mcp/integration_server.py)
// as a saved stdio profile, and a model over a temporary storage folder with keys in memory.

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/SecretStore.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalCore/MCP/MCPCredentialStore.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"
#include "support/TestSupport.h"

namespace tessal::test {

inline MCPConnectionProfile integrationServerProfile(const std::filesystem::path& callsLog,
                                                     std::vector<std::string> extra = {},
                                                     MCPPermission permission = MCPPermission::askForWrites) {
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Records";
    profile.transport = MCPTransport::stdio;
    profile.command = "/usr/bin/python3";
    profile.arguments = {(fixturesDirectory() / "mcp" / "integration_server.py").string(), "--calls",
                         callsLog.string()};
    profile.arguments.insert(profile.arguments.end(), extra.begin(), extra.end());
    profile.permission = permission;
    return profile;
}

// The calls the server ran, one JSON line each.
inline std::vector<std::string> serverCalls(const std::filesystem::path& callsLog) {
    std::vector<std::string> lines;
    std::ifstream file(callsLog);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// What one tool call run on a worker gave: its result or its error's sentence.
struct ToolCallOutcome {
    std::optional<DevelopmentExternalResult> result;
    std::string error;
};

struct MCPModelFixture {
    MCPModelFixture() { ensureQtApplication(); }

    std::unique_ptr<MCPConnectionsModel> makeModel(std::optional<std::filesystem::path> file = std::nullopt) {
        MCPConnectionsModel::Dependencies dependencies;
        dependencies.store = MCPConnectionStore(file ? *file : folder / "mcp-connections.json");
        dependencies.credentials = std::make_shared<MCPCredentialStore>("tests.tessal.mcp", secrets);
        dependencies.executor = executor;
        dependencies.keyWorker = keyWorker;
        dependencies.home = folder.path();
        return std::make_unique<MCPConnectionsModel>(std::move(dependencies));
    }

    // Saves through the model and waits for the answer.
    bool save(MCPConnectionsModel& model, const MCPConnectionProfile& profile,
              const MCPConnectionSecrets& secrets = {}) {
        std::optional<bool> saved;
        model.save(profile, secrets, [&](bool result) { saved = result; });
        executor->runUntil([&] { return saved.has_value(); });
        return *saved;
    }
    // Connects and waits until the attempt ended.
    void connect(MCPConnectionsModel& model, const MCPConnectionProfile& profile) {
        model.connect(profile);
        executor->runUntil([&] { return model.busy().empty(); });
    }

    // Runs `call` on a worker, as the agent does, while the test thread plays the main
    // thread until it ends; `duringReview` runs once, when `model` has a review pending.
    ToolCallOutcome runOnWorker(MCPConnectionsModel& model, std::function<DevelopmentExternalResult()> call,
                                std::function<void()> duringReview) {
        std::promise<ToolCallOutcome> promise;
        auto future = promise.get_future();
        std::thread worker([&] {
            ToolCallOutcome outcome;
            try {
                outcome.result = call();
            } catch (...) {
                outcome.error = errorSentence(std::current_exception());
            }
            promise.set_value(std::move(outcome));
        });
        bool reviewed = false;
        executor->runUntil([&] {
            if (!reviewed && model.pendingReview() && duringReview) {
                reviewed = true;
                duringReview();
            }
            return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        worker.join();
        return future.get();
    }

    TemporaryDirectory folder;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalKeyWorker> keyWorker = std::make_shared<TessalKeyWorker>();
    std::filesystem::path calls = folder / "calls.jsonl";
};

}  // namespace tessal::test
