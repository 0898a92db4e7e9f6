// The request classifier as a Chat send runs it on the main thread before the request
// leaves: a desktop of 200 installed entries (a name, a generic name and a program each,
// in English, Turkish and Ukrainian, and eight keywords) and 20 open windows, against a
// short request, a request that names an application misspelt, and a prompt at the send
// pipeline's limit for automatic routing (12,000 bytes) that names none.
// Budget: 6 ms for the long prompt, 0.25 ms for a short one. Run from a Release build:
//   build-release/bench/RequestClassificationBench

#include <benchmark/benchmark.h>

#include <string>

#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal {
namespace {

TessalDesktopApplicationNames desktop() {
    TessalDesktopApplicationNames applications;
    for (int index = 0; index < 200; ++index) {
        const std::string number = std::to_string(index);
        for (const std::string& name : {"Application " + number, "Uygulama " + number, "Застосунок " + number,
                                        "Tool Kind " + number, "program-" + number})
            applications.names.push_back(name);
        for (int keyword = 0; keyword < 8; ++keyword)
            applications.keywords.push_back("keyword" + number + "x" + std::to_string(keyword));
    }
    for (int index = 0; index < 20; ++index)
        applications.windowTitles.push_back("Document " + std::to_string(index) + ".txt - Text Editor");
    applications.names.push_back("gedit");
    applications.names.push_back("Calculator");
    return applications;
}

void classify(benchmark::State& state, const std::string& prompt) {
    const auto applications = desktop();
    for (auto _ : state) benchmark::DoNotOptimize(TessalAssistantRequestPolicy::classify(prompt, false, applications));
}

void BM_ShortRequest(benchmark::State& state) { classify(state, "Multiply 3 by 9 in the calculater"); }

void BM_ShortChat(benchmark::State& state) { classify(state, "Write a short poem about rain, please"); }

void BM_LongPrompt(benchmark::State& state) {
    std::string prompt;
    while (prompt.size() < 12'000) prompt += "Please rewrite this paragraph about rivers, mountains and towns. ";
    prompt.resize(12'000);
    classify(state, prompt);
}

BENCHMARK(BM_ShortRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortChat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongPrompt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessal

BENCHMARK_MAIN();
