/*
 * Replaces time, worker threads, the keyring and the network for balance tests, so that everything
 * runs on the test's own thread and in a fixed order. Work for the key worker, the request worker
 * and the main thread goes into one first-in, first-out queue that runs only in drain(), while
 * requests can be parked until release(). Time moves only in advance(), which calls the waits that
 * fall due; jobs they queue still need a drain().
 */
#include "TessalApp/Balances/BalanceTestSupport.h"

#include <algorithm>

namespace tessal::test {
namespace {

// The handle for a scheduled wait. It shares a flag with the clock's entry, and destroying it
// clears the flag, which cancels the wait without searching the list.
class FakeWait : public TessalConnectionBalanceWait {
public:
    explicit FakeWait(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    ~FakeWait() override { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
};

}  // namespace

// Both functions capture this, so the fake clock must stay at its address and outlive whoever uses
// them. A caller that discards the returned handle cancels its wait at once.
TessalConnectionBalanceClock FakeBalanceClock::clock() {
    return {[this] { return current; },
            [this](std::chrono::duration<double> delay,
                   std::function<void(bool)> woke) -> std::unique_ptr<TessalConnectionBalanceWait> {
                auto alive = std::make_shared<bool>(true);
                entries_.push_back({current.referenceSeconds() + delay.count(), std::move(woke), alive});
                return std::make_unique<FakeWait>(alive);
            }};
}

// From 100 with waits due at 110 and 130, advance(20) calls the first with the time at 110. If
// that callback asks for 5 more seconds, the new wait is due at 115 and is called too. The one at
// 130 stays, and the time ends at 120.
void FakeBalanceClock::advance(double seconds) {
    const double target = current.referenceSeconds() + seconds;
    for (;;) {
        // Repeated on every pass because a callback may have destroyed the handle of another wait.
        std::erase_if(entries_, [](const Entry& entry) { return !*entry.alive; });
        auto next = std::min_element(entries_.begin(), entries_.end(),
                                     [](const Entry& a, const Entry& b) { return a.due < b.due; });
        if (next == entries_.end() || next->due > target) break;
        // Copied and erased before the call, since the callback may schedule a new wait and so
        // invalidate the iterator.
        const Entry entry = *next;
        entries_.erase(next);
        current = Date::fromReferenceSeconds(entry.due);
        entry.woke(false);
    }
    current = Date::fromReferenceSeconds(target);
}

// Remaining delays in the order they were scheduled, not by due time. Cancelled entries have to be
// skipped here because they stay in the list until the next advance().
std::vector<double> FakeBalanceClock::pending() const {
    std::vector<double> delays;
    for (const auto& entry : entries_)
        if (*entry.alive) delays.push_back(entry.due - current.referenceSeconds());
    return delays;
}

TessalConnectionBalanceSnapshot ScriptedBalances::fetchBalance(const ModelConnectionProfile&,
                                                               const std::string& apiKey) {
    // Counted before the answer runs, so a request whose scripted answer throws is still recorded
    // and its answer used up.
    ++requests;
    keys.push_back(apiKey);
    if (answers.empty()) return usd("12.50", Date::fromReferenceSeconds(0));
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer();
}

BalanceFixture::BalanceFixture(std::optional<TessalEstimatedBalanceStore> store) {
    model = std::make_unique<TessalBalancesModel>(std::move(store));
    TessalConnectionBalanceDependencies services;
    services.repository = repository;
    services.credential = [this](const Uuid& id) {
        if (keyringLocked) throw Error("locked");
        // The count() check keeps operator[] from inserting an entry for an unknown id; a missing
        // key reads as an empty string.
        return keys.count(id) ? keys[id] : std::string();
    };
    services.onKeyWorker = [this](std::function<void()> job) { queue.push_back(std::move(job)); };
    // The stop token is ignored, so a job runs even after a stop was requested. Whether it is
    // parked is decided when it is submitted.
    services.onWorker = [this](std::stop_token, std::function<void()> job) {
        (holdRequests ? held : queue).push_back(std::move(job));
    };
    services.onMain = [this](std::function<void()> job) { queue.push_back(std::move(job)); };
    services.clock = time.clock();
    model->attach(std::move(services));
}

void BalanceFixture::drain() {
    while (!queue.empty()) {
        // Taken off the queue before it runs, because a job may add more jobs; those run in the
        // same drain().
        auto job = std::move(queue.front());
        queue.pop_front();
        job();
    }
}

void BalanceFixture::release() {
    // Cleared first, so requests made during the drain run at once instead of being parked again.
    holdRequests = false;
    while (!held.empty()) {
        queue.push_back(std::move(held.front()));
        held.pop_front();
    }
    drain();
}

namespace {

ModelConnectionProfile profile(std::string name, std::string endpoint) {
    ModelConnectionProfile made;
    // A new id each time, so two profiles with the same name and endpoint are still different
    // connections.
    made.id = Uuid::random();
    made.name = std::move(name);
    made.endpoint = std::move(endpoint);
    return made;
}

}  // namespace

ModelConnectionProfile deepSeekProfile(std::string name) {
    return profile(std::move(name), "https://api.deepseek.com");
}
ModelConnectionProfile openRouterProfile(std::string name) {
    return profile(std::move(name), "https://openrouter.ai/api/v1");
}
ModelConnectionProfile openAIProfile(std::string name) { return profile(std::move(name), "https://api.openai.com/v1"); }
ModelConnectionProfile localProfile(std::string name) { return profile(std::move(name), "http://127.0.0.1:8080/v1"); }

TessalConnectionBalanceSnapshot usd(std::string amount, Date checkedAt) {
    // The amount must be a valid decimal, because the parsed result is dereferenced directly.
    return {{{"USD", *Decimal::parse(amount)}}, TessalConnectionBalanceScope::account, checkedAt};
}

}  // namespace tessal::test
