// The agent's own work per round to fit its transcript into the message budget
// (TessalDevelopmentExchangeCompactor::messages with the standard budget), after 2, 72
// and 144 rounds of a tool call and its 3,000-byte result, with a user message every
// 24 rounds. The time should grow with the rounds, not with their square.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentExchange.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"

namespace {

using tessal::DevelopmentExchange;
using tessal::DevelopmentMessage;
using tessal::DevelopmentToolCall;

std::vector<DevelopmentExchange> rounds(std::size_t count) {
    std::vector<DevelopmentExchange> exchanges;
    for (std::size_t round = 0; round < count; ++round) {
        const std::string id = "call_" + std::to_string(round);
        const std::string path = "src/module" + std::to_string(round % 17) + "/file" + std::to_string(round) + ".cpp";
        std::string output = "     1\t// " + path + "\n";
        while (output.size() < 3000)
            output += "     " + std::to_string(output.size()) + "\tint value = compute(\"text\", 42);\n";
        exchanges.emplace_back(std::vector<DevelopmentMessage>{
            DevelopmentMessage(
                "assistant", "Reading " + path + ".",
                std::vector<DevelopmentToolCall>{DevelopmentToolCall("read_file", {{"path", path}}, id)}),
            DevelopmentMessage("tool", output, std::nullopt, std::string("read_file"), id)});
        if (round % 24 == 23) {
            exchanges.emplace_back(std::vector<DevelopmentMessage>{DevelopmentMessage(
                "user", "Also keep the public interface as it is (" + std::to_string(round) + ").")});
        }
    }
    return exchanges;
}

void FitTranscript(benchmark::State& state) {
    const std::vector<DevelopmentMessage> base{
        DevelopmentMessage("system", std::string(6000, 's')),
        DevelopmentMessage("user", "Refactor the module loader and keep the tests green.")};
    const auto exchanges = rounds(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto fitted = tessal::TessalDevelopmentExchangeCompactor::messages(
            base, exchanges, false, tessal::TessalDevelopmentMessageBudget::standard);
        benchmark::DoNotOptimize(fitted.data());
    }
}

}  // namespace

BENCHMARK(FitTranscript)->Arg(2)->Arg(72)->Arg(144)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
