// How soon the composer's model menu shows with 300 installed models: the time from the
// click on "Choose model" to its window's next frame, with the software renderer, over
// the application's own view and an application model whose model list is filled
// directly. Run by hand: build-release/bench/ModelMenuOpenBench [runs]
// (QT_QPA_PLATFORM=offscreen will do).

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Support/AppViewBench.h"

using namespace tessal;
using namespace tessal::bench;

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QGuiApplication application(argc, argv);

    std::vector<LocalModel> installed = generatedModels(300, 1'000'000'000, 0);
    installed.push_back(LocalModel{"devstral-small-2:24b", 1, "24B", "Q4_K_M", std::nullopt});
    installed.push_back(LocalModel{"qwen3:4b", 1, "4B", "Q4_K_M", std::nullopt});
    BenchAppModel app;
    app.selection->setModels(installed);

    BenchView view(app.model, 900, 700);
    QQmlEngine& engine = view.engine;
    QQuickWindow& window = view.window;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tessal/qml/Composer/ComposerModelMenu.qml")));
    auto* button =
        qobject_cast<QQuickItem*>(component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr);
    if (!button) {
        std::fprintf(stderr, "no model menu: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    button->setParentItem(window.contentItem());
    button->setParent(&window);
    component.completeCreate();
    window.show();
    QObject* menu = findNamed(button, "composerModelMenu");
    FrameTimer timer(window);
    timer.framed = [&] {
        QMetaObject::invokeMethod(
            &application,
            [&] {
                QMetaObject::invokeMethod(menu, "close");
                if (static_cast<int>(timer.milliseconds.size()) >= runs) {
                    application.quit();
                    return;
                }
                QMetaObject::invokeMethod(
                    &application,
                    [&] {
                        timer.start();
                        QMetaObject::invokeMethod(button, "clicked");
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    };
    QTimer::singleShot(1000, &application, [&] {
        [&] {
            if (!menu) {
                std::fprintf(stderr, "no model menu\n");
                application.exit(1);
                return;
            }
            timer.start();
            QMetaObject::invokeMethod(button, "clicked");
        }();
    });
    const int status = application.exec();
    if (status != 0 || timer.milliseconds.empty()) return status ? status : 1;
    // The first opening asks for the entries; later ones find them built.
    std::printf("model menu with %zu models, click to frame", installed.size());
    printFirstAndAgain(timer.milliseconds);
    return 0;
}
