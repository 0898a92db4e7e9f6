// What the centre's live preview costs on the capture side: the controller captures
// gedit's window on the private desktop once a second, as the preview does, for the run
// (20 s when not given). It reports the time of one capture (the application's checks,
// the window's pixels, the scaling and the PNG) and the whole process's processor time
// over the run as a share of one core; the centre's own part (the model, the card, the
// frames) is AutomationPreviewBench's. Aim for the two together: 3% of one core.
// Run by hand from a Release build: build-release/bench/PreviewCaptureBench [seconds].

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Support/PrivateDesktop.h"

using namespace tessal;
using Steady = std::chrono::steady_clock;

namespace {

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    auto editor = bench::PrivateDesktopEditor::start();
    if (!editor) return 1;
    // The first capture reads the desktop entries and warms the bus connections.
    editor->controller->capturePreview(editor->application);

    std::vector<double> captures;
    std::size_t bytes = 0;
    const double processorAtStart = processorSeconds();
    const auto start = Steady::now();
    for (int tick = 1; tick <= seconds; ++tick) {
        const auto before = Steady::now();
        bytes = editor->controller->capturePreview(editor->application).imageData.size();
        captures.push_back(std::chrono::duration<double, std::milli>(Steady::now() - before).count());
        std::this_thread::sleep_until(start + std::chrono::seconds(tick));
    }
    const double wall = std::chrono::duration<double>(Steady::now() - start).count();
    const double share = 100.0 * (processorSeconds() - processorAtStart) / wall;
    std::sort(captures.begin(), captures.end());
    std::printf("%zu captures of %zu KB over %.1f s: median %.1f ms, longest %.1f ms\n", captures.size(), bytes / 1024,
                wall, captures[captures.size() / 2], captures.back());
    std::printf("process: %.2f%% of one core (aim, with the centre's own part: 3%%)\n", share);
    return 0;
}
