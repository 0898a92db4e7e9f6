// The page reader (Debian's headless Chromium behind the reader's proxy) against a TLS
// site on port 443 of a random loopback address:
//   - its start: from a new reader's first start() to its navigation reaching the site
//     (aim: 600 ms or less);
//   - a warm read of a 200 KB page: from start() to the settled page, five equal samples
//     250 ms apart (aim: 1.5 s or less);
//   - its memory: the proportional set size of this process and the reader's processes
//     above idle at the end of one read (aim: 250 MB or less), and the time from the
//     reader's end until its processes are gone and the memory is back (aim: 2 s or less).
// Run by hand from a Release build as root, or under `unshare -r -n` with the loopback
// interface up (port 443): build-release/bench/PageReaderBench.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "Platform/OneShotGate.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReader.h"
#include "TessalCore/Web/TessalWebError.h"

namespace {

using namespace tessal;
using Clock = std::chrono::steady_clock;

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// A 200 KB article: paragraphs of words, headings and same-site links.
std::string articlePage() {
    std::string page = "<!doctype html><title>Long article</title><main>";
    for (int index = 0; page.size() < 200'000; ++index)
        page += "<h2>Part " + std::to_string(index) + "</h2><p>The harbour keeper wrote down every ship that came in " +
                std::to_string(index) +
                " and the weather of the night, with <a href='/article?part=" + std::to_string(index) +
                "'>a link</a> to the next part.</p>\n";
    return page + "</main>";
}

// The TLS site: a certificate made for site.test, served on 443 of a random 127.x.y.z.
class Site {
public:
    Site() {
        std::string folder = (std::filesystem::temp_directory_path() / "tessal-bench-XXXXXX").string();
        folder_ = ::mkdtemp(folder.data());
        const std::string key = (folder_ / "key.pem").string(), certificate = (folder_ / "cert.pem").string();
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=bench "
            "-addext subjectAltName=DNS:site.test -keyout '" +
            key + "' -out '" + certificate + "' 2>/dev/null");
        spki_ = run("openssl x509 -in '" + certificate +
                    "' -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | "
                    "openssl base64 -A");
        server_ = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
        const std::string page = articlePage();
        server_->Get(".*", [this, page](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/article") {
                reached_ = Clock::now().time_since_epoch().count();
                response.set_header("Cache-Control", "no-store");
                response.set_content(page, "text/html");
            } else {
                response.status = 404;
            }
        });
        std::mt19937 random(std::random_device{}());
        address_ = "127." + std::to_string(1 + random() % 250) + "." + std::to_string(random() % 250) + "." +
                   std::to_string(2 + random() % 250);
        if (!server_->bind_to_port(address_, 443)) {
            std::fprintf(stderr, "Port 443 of %s cannot be taken: run as root or under unshare -r -n.\n",
                         address_.c_str());
            std::exit(77);
        }
        // Bound and listening already: connections wait in the backlog until the loop runs.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    ~Site() {
        server_->stop();
        thread_.join();
        std::filesystem::remove_all(folder_);
    }

    TessalWorkspaceBrowserReader::Options options() const {
        TessalWorkspaceBrowserReader::Options options;
        const std::string address = address_;
        options.resolution.resolve = [address](const std::string& host) -> std::vector<std::string> {
            if (host == "site.test") return {address};
            throw TessalWebError(TessalWebError::Kind::unavailable);
        };
        options.resolution.isAllowed = [address](const std::string& candidate) { return candidate == address; };
        options.extraArguments = {"--ignore-certificate-errors-spki-list=" + spki_};
        return options;
    }
    Clock::time_point reached() const { return Clock::time_point(Clock::duration(reached_.load())); }
    void forget() { reached_ = 0; }

private:
    std::filesystem::path folder_;
    std::string spki_;
    std::string address_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::atomic<Clock::rep> reached_{0};
};

Site& site() {
    static Site* site = [] {
        ::setenv("TESSAL_TEST_ALLOW_NO_SANDBOX", "1", 1);
        return new Site;
    }();
    return *site;
}

constexpr const char* kURL = "https://site.test/article";

TessalWebPage read(TessalRenderedPageReader& reader) {
    auto gate = std::make_shared<OneShotGate<TessalRenderedPageReader::Result>>();
    reader.start(kURL, [gate](TessalRenderedPageReader::Result result) { gate->resolve(std::move(result)); });
    auto result = gate->wait({});
    if (auto* error = std::get_if<std::exception_ptr>(&result)) std::rethrow_exception(*error);
    return std::get<TessalWebPage>(result);
}

// This process and every process below it.
std::set<int> tree() {
    std::map<int, int> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        char state = 0;
        int parent = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 2, "%c %d", &state, &parent) == 2 &&
            state != 'Z')
            parents[std::stoi(name)] = parent;
    }
    std::set<int> below = {static_cast<int>(::getpid())};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if (below.contains(parent) && below.insert(pid).second) grew = true;
    }
    return below;
}

// The proportional set size of the tree in MB: shared pages count once in all.
double treeMegabytes() {
    double kilobytes = 0;
    for (int pid : tree()) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line))
            if (line.rfind("Pss:", 0) == 0) kilobytes += std::stod(line.substr(4));
    }
    return kilobytes / 1024.0;
}

void BM_ReaderStartToFirstNavigation(benchmark::State& state) {
    auto& served = site();
    for (auto _ : state) {
        served.forget();
        TessalWorkspaceBrowserReader reader(served.options());
        const auto started = Clock::now();
        read(reader);
        state.SetIterationTime(std::chrono::duration<double>(served.reached() - started).count());
    }
}
BENCHMARK(BM_ReaderStartToFirstNavigation)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_WarmRead200KB(benchmark::State& state) {
    TessalWorkspaceBrowserReader reader(site().options());
    std::size_t characters = read(reader).text.size();
    for (auto _ : state) characters = read(reader).text.size();
    state.counters["text_bytes"] = static_cast<double>(characters);
}
BENCHMARK(BM_WarmRead200KB)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReaderMemory(benchmark::State& state) {
    auto& served = site();
    double above = 0, back = 0;
    for (auto _ : state) {
        const double idle = treeMegabytes();
        auto reader = std::make_unique<TessalWorkspaceBrowserReader>(served.options());
        read(*reader);
        above = std::max(above, treeMegabytes() - idle);
        const auto stopped = Clock::now();
        reader.reset();
        // Gone: no process below this one, and this one within 10 MB of idle (10 s at most).
        while ((tree().size() > 1 || treeMegabytes() - idle > 10) && Clock::now() - stopped < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        back = std::max(back, std::chrono::duration<double>(Clock::now() - stopped).count());
    }
    state.counters["above_idle_MB"] = above;
    state.counters["back_to_idle_s"] = back;
}
BENCHMARK(BM_ReaderMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
