// The bounded project search against ripgrep on the same files.
//
// A generated project of 20,000 files (about 200 MB) is searched for a literal with
// DevelopmentWorkspace::search (listing, descriptor-relative reads, case-insensitive
// matching), and for a regular expression with the same bounded pipeline and an ICU
// regex per line. Ripgrep runs in the same process on the files the workspace search
// reads, with the same limits where it has them (file size, lines per file, columns),
// and once over the whole tree for reference.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Regex.h"
#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "Platform/Text.h"

namespace {

using tessal::DevelopmentWorkspace;

// Together these give 20,000 files of just over 10,000 bytes each, since a file ends with the
// first line that reaches kFileBytes.
constexpr int kFolders = 100;
constexpr int kSubfolders = 10;
constexpr int kFilesPerFolder = 20;  // 100 * 10 * 20 = 20,000 files
constexpr std::size_t kFileBytes = 10000;
// Written in mixed case on purpose of the comparison: the generated text holds only "rareneedle",
// so a search has to ignore case to find it.
constexpr const char* kLiteral = "RareNeedle";
// Matches "rarefind" and its three digits, such as "rarefind417", but not "rareneedle", which a
// space follows. The two searches therefore have separate hits.
constexpr const char* kRegex = "rare[a-z]+\\d{3}";

// The constructor picks with random() % 16, so the number of words and that divisor must change
// together. No word contains "rare", which leaves the planted hits as the only matches.
const char* kWords[] = {"alpha", "beta",   "gamma", "delta",  "return", "struct", "value", "index",
                        "count", "buffer", "list",  "vector", "string", "const",  "auto",  "while"};

struct Project {
    // Holds both the searched tree and the storage folder; the destructor removes it whole.
    std::filesystem::path base;
    std::filesystem::path root;
    std::unique_ptr<DevelopmentWorkspace> workspace;
    std::vector<std::string> searchedFiles;  // what the bounded search reads

    Project() {
        char pattern[] = "/tmp/tessal-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        root = base / "project";
        // Storage lies beside root rather than inside it, so nothing stored there joins the
        // searched files. It is set before the workspace is created.
        tessal::StoragePaths::overrideStorageRoot(base / "storage");
        // The fixed seed makes the contents the same on each run. The standard fixes this engine's
        // sequence, and plain remainders avoid the distributions, whose results differ between
        // libraries.
        std::mt19937 random(42);
        for (int f = 0; f < kFolders; ++f) {
            for (int s = 0; s < kSubfolders; ++s) {
                auto folder = root / ("module" + std::to_string(f)) / ("part" + std::to_string(s));
                std::filesystem::create_directories(folder);
                for (int i = 0; i < kFilesPerFolder; ++i) {
                    std::string text;
                    // The spare 100 bytes cover the last line. It starts at 9,999 bytes at most
                    // and adds up to 8 * 7 + 11 + 11 + 1 = 79, so the text never outgrows the
                    // reservation.
                    text.reserve(kFileBytes + 100);
                    int line = 0;
                    while (text.size() < kFileBytes) {
                        for (int w = 0; w < 8; ++w) {
                            text += kWords[random() % 16];
                            text += ' ';
                        }
                        // Rare hits for the literal and the regex.
                        if (random() % 400 == 0) text += "rareneedle ";
                        // 100 + 0..899 always has three digits, as kRegex needs. A line averages
                        // about 50 bytes, so a file has some 200 lines and a 1 in 400 chance per
                        // line plants this in roughly every second file.
                        if (random() % 400 == 0) text += "rarefind" + std::to_string(100 + random() % 900);
                        text += '\n';
                        ++line;
                    }
                    // The temporary stream closes at the end of the statement, so the file is
                    // complete before the workspace lists it.
                    std::ofstream(folder / ("file" + std::to_string(i) + ".c")) << text;
                }
            }
        }
        workspace = std::make_unique<DevelopmentWorkspace>(root);
        // Uses the same limit of 150 as WorkspaceSearchRegex; changing one alone would have
        // ripgrep and the regex pipeline read different files.
        for (const auto& file : workspace->listFiles(150)) searchedFiles.push_back(file.path);
    }

    ~Project() {
        // Released by hand because members are destroyed only after this body, when the folder
        // would already be gone.
        workspace.reset();
        std::error_code error;
        // The overload with an error code reports failure without throwing, which would end the
        // program from a destructor.
        std::filesystem::remove_all(base, error);
    }
};

Project& project() {
    // Built on the first call and shared by the benchmarks, then destroyed at normal exit, which
    // removes the files.
    static Project instance;
    return instance;
}

// Runs ripgrep and drains its output.
std::size_t ripgrep(const std::vector<std::string>& arguments) {
    tessal::SubprocessOptions options;
    options.executable = "/usr/bin/rg";
    options.arguments = arguments;
    // Relative paths and the "." of the whole-tree run resolve from here.
    options.workingDirectory = project().root;
    options.standardError = tessal::SubprocessOptions::Stream::null;
    auto process = tessal::Subprocess::spawn(options);
    std::size_t bytes = 0;
    char buffer[65536];
    while (true) {
        // Reads to the end before waiting: with a full pipe and no reader, ripgrep would block on
        // its output and wait() would not return.
        ssize_t count = ::read(process->standardOutput(), buffer, sizeof buffer);
        if (count <= 0) break;
        bytes += static_cast<std::size_t>(count);
    }
    process->wait();
    return bytes;
}

std::vector<std::string> boundedRipgrepArguments(std::vector<std::string> pattern) {
    // A user's ripgrep configuration is ignored so that it can't alter the figures. The 100 of
    // --max-count applies to each file, while WorkspaceSearchRegex stops at 100 results over all
    // files.
    std::vector<std::string> args = {"--no-config",    "--no-heading", "--with-filename", "--line-number",
                                     "--max-filesize", "512000",       "--max-count",     "100",
                                     "--max-columns",  "400",          "--threads",       "1"};
    args.insert(args.end(), pattern.begin(), pattern.end());
    // Ends the options, so a path that starts with a dash is still read as a path.
    args.push_back("--");
    args.insert(args.end(), project().searchedFiles.begin(), project().searchedFiles.end());
    return args;
}

void WorkspaceSearchLiteral(benchmark::State& state) {
    auto& workspace = *project().workspace;
    for (auto _ : state) benchmark::DoNotOptimize(workspace.search(kLiteral, 100));
}
BENCHMARK(WorkspaceSearchLiteral)->Unit(benchmark::kMillisecond);

void RipgrepLiteralSameFiles(benchmark::State& state) {
    // The arguments are built outside the timed loop, but each iteration starts a new process, so
    // ripgrep's startup is part of its time.
    auto args = boundedRipgrepArguments({"--fixed-strings", "--ignore-case", "-e", kLiteral});
    for (auto _ : state) benchmark::DoNotOptimize(ripgrep(args));
}
BENCHMARK(RipgrepLiteralSameFiles)->Unit(benchmark::kMillisecond);

// The bounded pipeline with a regular expression per line.
void WorkspaceSearchRegex(benchmark::State& state) {
    auto& workspace = *project().workspace;
    // Compiled once, outside the timed loop, whereas ripgrep compiles its pattern in each process.
    tessal::Regex regex(kRegex, tessal::Regex::Options{.caseInsensitive = true});
    for (auto _ : state) {
        std::vector<std::string> results;
        // Listed anew in each iteration, so the time includes the listing.
        for (const auto& file : workspace.listFiles(150)) {
            auto bytes = workspace.readData(file.path);
            if (!bytes) continue;
            auto head = DevelopmentWorkspace::utf8Prefix(*bytes, 40000);
            std::size_t number = 0;
            for (const auto& line : tessal::text::split(head, "\n")) {
                ++number;
                // A line gives one result however many matches it has; the count was raised first,
                // so numbers start at 1.
                if (regex.search(line)) results.push_back(file.path + ":" + std::to_string(number));
                if (results.size() >= 100) break;
            }
            // The inner break leaves only the current file's lines; this one ends the walk over
            // files.
            if (results.size() >= 100) break;
        }
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(WorkspaceSearchRegex)->Unit(benchmark::kMillisecond);

void RipgrepRegexSameFiles(benchmark::State& state) {
    auto args = boundedRipgrepArguments({"--ignore-case", "-e", kRegex});
    for (auto _ : state) benchmark::DoNotOptimize(ripgrep(args));
}
BENCHMARK(RipgrepRegexSameFiles)->Unit(benchmark::kMillisecond);

// For reference: ripgrep over the whole generated tree.
void RipgrepLiteralWholeTree(benchmark::State& state) {
    // Sets neither --threads nor --max-count, so ripgrep picks its own thread count and reports
    // all matching lines.
    std::vector<std::string> args = {"--no-config",   "--fixed-strings",
                                     "--ignore-case", "--max-filesize",
                                     "512000",        "--max-columns",
                                     "400",           "-e",
                                     kLiteral,        "."};
    for (auto _ : state) benchmark::DoNotOptimize(ripgrep(args));
}
BENCHMARK(RipgrepLiteralWholeTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
