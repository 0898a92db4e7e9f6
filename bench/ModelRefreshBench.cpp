// The quiet ten-second refresh of an unchanged list of 300 installed models: the slice
// that applies the listing on the main thread (filter, natural sort, comparison with the
// list shown). The listing itself runs on a worker and is not timed. The counters tell
// whether the slice replaced the list and how often the refresh (its start and its
// slice) told the views; the periodic refresh runs with its progress hidden.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "Platform/MainExecutor.h"
#include "Support/ListingEngine.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace {

using namespace tessal;

// Closures posted from the worker wait here until the benchmark runs them itself.
class HeldExecutor : public MainExecutor {
public:
    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_all();
    }
    bool isCurrentThread() const override { return true; }
    std::function<void()> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        auto work = std::move(queue_.front());
        queue_.pop_front();
        return work;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

void QuietRefreshOfAnUnchangedList(benchmark::State& state) {
    int argc = 1;
    char name[] = "ModelRefreshBench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    auto provider = std::make_shared<tessal::bench::ListingEngine>();
    for (int index = 0; index < 300; ++index)
        provider->listed.push_back(LocalModel{"family" + std::to_string(index % 37) + "-model" + std::to_string(index) +
                                                  ":" + std::to_string(index % 5 + 1) + "b",
                                              1'000'000'000, "7B", "Q4_K_M", std::nullopt});
    auto executor = std::make_shared<HeldExecutor>();
    TessalModelSelectionModel::Dependencies dependencies;
    dependencies.builtinClient = provider;
    TessalModelSelectionModel selection(std::move(dependencies));
    selection.attach(executor, nullptr);
    selection.setAutomaticModelSelection(false);

    auto refreshOnce = [&](bool timed) {
        bool done = false;
        selection.refreshCatalog([&done](TessalModelCatalogRefresh) { done = true; },
                                 TessalModelSelectionModel::Progress::hidden);
        auto slice = executor->next();
        const auto started = std::chrono::steady_clock::now();
        slice();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (timed) state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        return done;
    };
    refreshOnce(false);
    const LocalModel* storage = selection.models().data();
    int notifications = 0;
    QObject::connect(&selection, &TessalModelSelectionModel::changed, [&notifications] { ++notifications; });
    int refreshes = 0;
    for (auto _ : state) {
        refreshOnce(true);
        ++refreshes;
    }
    state.counters["list_replaced"] = selection.models().data() != storage ? 1 : 0;
    state.counters["notifications_per_refresh"] = refreshes > 0 ? double(notifications) / refreshes : 0;
}
BENCHMARK(QuietRefreshOfAnUnchangedList)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
