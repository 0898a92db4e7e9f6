// How soon the model manager shows with 300 installed models that the catalogue does not
// describe (so all of them are rows of "Other models on this computer"): the time from
// the click that opens it (its Loader becoming active, as both hosts build it) to the
// window's next frame, with the software renderer, over the application's own view and
// an application model whose model list is filled directly. Run by hand:
// build-release/bench/ModelManagerOpenBench [runs] (QT_QPA_PLATFORM=offscreen will do).

#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Support/AppViewBench.h"

using namespace tessal;
using namespace tessal::bench;

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QGuiApplication application(argc, argv);

    BenchAppModel app;
    const std::vector<LocalModel> installed = generatedModels(300, 4'000'000'000, 1);
    app.listFromEngine(installed);

    BenchView view(app.model, 660, 690);
    QQuickWindow& window = view.window;
    auto* loader = view.load(
        "Loader { active: false; width: 660; height: 690\n"
        "  sourceComponent: ModelManagerPage {} }\n",
        "ModelManagerOpen");
    if (!loader) {
        std::fprintf(stderr, "no loader: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    window.show();

    FrameTimer timer(window);
    auto open = [&] {
        timer.start();
        loader->setProperty("active", true);
    };
    timer.framed = [&] {
        QMetaObject::invokeMethod(
            &application,
            [&] {
                loader->setProperty("active", false);
                if (static_cast<int>(timer.milliseconds.size()) >= runs) {
                    application.quit();
                    return;
                }
                // Closed, then opened again once the closing has been drawn.
                QTimer::singleShot(200, &application, open);
            },
            Qt::QueuedConnection);
    };
    QTimer::singleShot(1000, &application, open);
    const int status = application.exec();
    if (status != 0 || timer.milliseconds.empty()) return status ? status : 1;
    std::printf("model manager with %zu installed models, click to frame", installed.size());
    printFirstAndAgain(timer.milliseconds);
    return 0;
}
