// The application model's quit with nothing running: from `shutdownAsync` to its end (the
// history saved, the owned engine stopped), on Qt's event loop with the application's own
// timers, over a saved chat. Reports each of five quits (budget: 200 ms).
// Run by hand from a Release build: build-rel/bench/QuitBench

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/BenchChats.h"

int main(int argc, char* argv[]) {
    using namespace tessal;
    QGuiApplication application(argc, argv);
    const Conversation chat = bench::greetingChat("A saved chat");
    std::vector<double> quits;
    for (int round = 0; round < 5; ++round) {
        bench::BenchAppModel app(std::vector<Conversation>{chat});
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        app.model.shutdownAsync([&] { loop.quit(); });
        loop.exec();
        quits.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("a quit with nothing running:");
    for (const double quit : quits) std::printf(" %.1f", quit);
    std::printf(" ms (budget 200 ms)\n");
    return 0;
}
