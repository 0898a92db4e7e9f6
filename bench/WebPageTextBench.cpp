// Page-text extraction of an ordinary 1 MiB page against 1 MiB pages built to be hostile
// to pattern-based extraction: 100,000 unclosed <svg> tags, one comment that never ends,
// elements nested 100,000 deep, and (beyond those) stray end tags under 510 open elements.
// The ratios to the ordinary page are printed first (best of five runs each); the
// benchmarks follow.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "TessalCore/Web/TessalWebHTML.h"

namespace {

constexpr std::size_t kPageBytes = 1 << 20;

std::string padded(std::string page) {
    while (page.size() < kPageBytes) page += "filler text ";
    page.resize(kPageBytes);
    return page;
}

std::string ordinaryPage() {
    std::string page = "<html><head><title>Ordinary</title><style>p{margin:0}</style></head><body>";
    int index = 0;
    while (page.size() < kPageBytes - 400) {
        page += "<h2>Section " + std::to_string(index) + "</h2><p>Some <b>readable</b> text with a <a href=\"/page" +
                std::to_string(index) +
                "\">link</a> and an entity &amp; more words.</p>"
                "<ul><li>one</li><li>two</li></ul><script>var x = " +
                std::to_string(index) + ";</script>\n";
        ++index;
    }
    return padded(page + "</body></html>");
}

std::string unclosedSvgPage() {
    std::string page;
    for (int index = 0; index < 100'000; ++index) page += "<svg>text ";
    return padded(page);
}

std::string openCommentPage() { return padded("<p>before</p><!--"); }

std::string deeplyNestedPage() {
    std::string page;
    for (int index = 0; index < 100'000; ++index) page += "<div>";
    return padded(page + "deep");
}

// Just under the depth bound, then end tags that match nothing: each makes the parser
// look through every open element.
std::string strayEndTagsPage() {
    std::string page;
    for (int index = 0; index < 510; ++index) page += "<div>";
    while (page.size() < kPageBytes - 8) page += "</span>";
    return padded(page);
}

double bestSeconds(const std::string& page) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tessal::TessalWebHTML::text(page));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void extract(benchmark::State& state, const std::string& page) {
    for (auto _ : state) benchmark::DoNotOptimize(tessal::TessalWebHTML::text(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

const std::string& ordinary() {
    static const std::string page = ordinaryPage();
    return page;
}
const std::string& svg() {
    static const std::string page = unclosedSvgPage();
    return page;
}
const std::string& comment() {
    static const std::string page = openCommentPage();
    return page;
}
const std::string& nested() {
    static const std::string page = deeplyNestedPage();
    return page;
}
const std::string& strayEnds() {
    static const std::string page = strayEndTagsPage();
    return page;
}

void BM_OrdinaryPage(benchmark::State& state) { extract(state, ordinary()); }
void BM_UnclosedSvgTags(benchmark::State& state) { extract(state, svg()); }
void BM_UnterminatedComment(benchmark::State& state) { extract(state, comment()); }
void BM_DeeplyNested(benchmark::State& state) { extract(state, nested()); }
void BM_StrayEndTags(benchmark::State& state) { extract(state, strayEnds()); }

BENCHMARK(BM_OrdinaryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedSvgTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnterminatedComment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeeplyNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrayEndTags)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    double base = bestSeconds(ordinary());
    std::printf("ordinary 1 MiB page: %.1f ms\n", base * 1000);
    const std::pair<const char*, const std::string*> hostile[] = {
        {"100,000 unclosed <svg> tags", &svg()},
        {"unterminated comment", &comment()},
        {"nested 100,000 deep", &nested()},
        {"510 open elements, then stray end tags", &strayEnds()}};
    for (const auto& [name, page] : hostile) {
        double seconds = bestSeconds(*page);
        std::printf("%s: %.1f ms, %.2fx the ordinary page\n", name, seconds * 1000, seconds / base);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
