#pragma once

// A balances model over fakes: a clock whose waits fire when the test advances it, a
// repository that answers from a script, and one queue for the key worker, the request
// workers and the main thread that the test drains.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TessalApp/Balances/TessalBalancesModel.h"

namespace tessal::test {

class FakeBalanceClock {
public:
    Date current = Date::fromReferenceSeconds(10'000);

    TessalConnectionBalanceClock clock();
    // Fires every live wait due by then, in order, moving the time to each.
    void advance(double seconds);
    // The delays of the live waits, counted from now.
    std::vector<double> pending() const;

private:
    struct Entry {
        double due;
        std::function<void(bool)> woke;
        std::shared_ptr<bool> alive;
    };
    std::vector<Entry> entries_;
};

class ScriptedBalances : public TessalConnectionBalanceProviding {
public:
    // Each request takes the next answer; with none left it answers "USD 12.50".
    std::deque<std::function<TessalConnectionBalanceSnapshot()>> answers;
    int requests = 0;
    std::vector<std::string> keys;
    TessalConnectionBalanceSnapshot fetchBalance(const ModelConnectionProfile& connection,
                                                 const std::string& apiKey) override;
};

struct BalanceFixture {
    FakeBalanceClock time;
    std::shared_ptr<ScriptedBalances> repository = std::make_shared<ScriptedBalances>();
    std::map<Uuid, std::string> keys;
    bool keyringLocked = false;
    bool holdRequests = false;
    std::deque<std::function<void()>> queue;
    std::deque<std::function<void()>> held;
    std::unique_ptr<TessalBalancesModel> model;

    explicit BalanceFixture(std::optional<TessalEstimatedBalanceStore> store = std::nullopt);
    // Runs every queued job, and the held requests too unless they are held.
    void drain();
    void release();
};

ModelConnectionProfile deepSeekProfile(std::string name = "Deep");
ModelConnectionProfile openRouterProfile(std::string name = "Router");
ModelConnectionProfile openAIProfile(std::string name = "OpenAI");
ModelConnectionProfile localProfile(std::string name = "Local");
TessalConnectionBalanceSnapshot usd(std::string amount, Date checkedAt);

}  // namespace tessal::test
