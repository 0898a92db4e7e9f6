// The automation centre open on an application, as the user leaves it: the real centre
// view over a real automation model whose desktop hands over a 1280x800 PNG for every
// capture, the live preview at its one-second cadence and the performance sampler at five
// seconds, on the real clock and Qt's timers. It reports:
//   open     from opening the centre to its first frame;
//   hidden   how often the shown picture went away while the next one loaded (aim: never;
//            the card would show its waiting text for that frame);
//   preview  the main thread's processor time from one preview to the next, which holds
//            everything the main thread did for one preview (the model's update, the
//            card's bindings, the image provider's look-up, the frames) and the card's
//            timer and the sampler's turn when they fall in between (aim: 2 ms), beside
//            the main thread's time per second of the application without the centre and
//            the drawing part of each frame; the picture is decoded on the image
//            provider's worker;
//   idle     the whole process's processor time over the run, as a share of one core
//            (aim: 3%).
// Frames are drawn by the software renderer on the main thread. Run by hand from a Release
// build: build-release/bench/AutomationPreviewBench [seconds] (QT_QPA_PLATFORM=offscreen
// will do; 20 seconds when not given).

#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/AutomationBench.h"
#include "Support/PngBytes.h"
#include "TessalApp/Automation/AutomationFakes.h"
#include "TessalApp/Automation/AutomationModel.h"

using namespace tessal;
using namespace tessal::bench;

namespace {

double cpuMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A window picture of 1280x800 with text and gradients, so that it compresses as a real
// one does rather than to nothing.
std::string windowPicture(int firstRow = 0) {
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1280, 800);
    gradient.setColorAt(0, QColor(240, 244, 250));
    gradient.setColorAt(1, QColor(200, 214, 236));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    for (int row = 0; row < 50; ++row)
        painter.drawText(
            24, 20 + row * 16,
            QStringLiteral("Row %1 of the window, with a button, an entry and some text").arg(firstRow + row));
    painter.end();
    return bench::pngBytes(image);
}

// A desktop whose captures alternate between two encoded window pictures: the window
// changes every second (an unchanged one is not shown again).
class PictureDesktop : public test::FakeDesktop {
public:
    PictureDesktop(std::shared_ptr<Clock> clock, std::string picture, std::string next)
        : FakeDesktop(clock), clock_(std::move(clock)), pictures_{std::move(picture), std::move(next)} {
        granted = {true, true};
    }
    TessalMacControlPreview capturePreview(const DesktopApplication& application) override {
        return {application.id, clock_->now(), ScreenRect{0, 0, 1280, 800}, pictures_[++captured_ % 2]};
    }

private:
    std::shared_ptr<Clock> clock_;
    std::string pictures_[2];
    std::atomic<unsigned> captured_{0};
};

void printFigures(const char* what, std::vector<double> values, double aim) {
    if (values.empty()) {
        std::printf("%s: none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%s: %zu, median %.2f ms, 90th percentile %.2f ms, longest %.2f ms (aim %.0f ms)\n", what,
                values.size(), values[values.size() / 2], values[values.size() * 9 / 10], values.back(), aim);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    QGuiApplication application(argc, argv);

    BenchAppModel app;
    const std::string picture = windowPicture();
    const std::string next = windowPicture(1);
    const auto clock = Clock::system();
    auto desktop = std::make_shared<PictureDesktop>(clock, picture, next);
    automateOver(app, desktop, clock);

    BenchView view(app.model, 1020, 790);
    view.engine.rootContext()->setContextProperty(QStringLiteral("benchApp"), &app.model);
    QQuickWindow& window = view.window;
    window.show();

    // What the application's model and the empty window take without the centre, for
    // comparison: the main thread's time over three seconds, per second.
    const auto wait = [](int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    };
    wait(1000);
    const double baselineStart = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    wait(3000);
    const double baseline = (cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - baselineStart) / 3;

    // Opened as the shell opens it: the model first, then the centre's content over it.
    QElapsedTimer opening;
    opening.start();
    AutomationModel* automation = app.model.automation()->openAutomation();
    auto* centre = view.load(
        "AutomationCenter { width: 1020; height: 790; appModel: benchApp; automation: "
        "benchApp.automation.model }\n",
        "AutomationPreview");
    if (!centre) {
        std::fprintf(stderr, "no centre: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    double openMilliseconds = -1;
    int previews = 0;
    int frames = 0;
    // Each frame's own part: from the scene's synchronisation to the swap.
    std::vector<double> perFrame;
    double frameStart = 0;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &application,
        [&] { frameStart = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID); }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &application, [&] {
        if (openMilliseconds < 0) openMilliseconds = opening.nsecsElapsed() / 1e6;
        ++frames;
        if (previews >= 2) perFrame.push_back(cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - frameStart);
    });

    // The main thread's time from one preview to the next, measured from the second one
    // on: the first also builds the image's texture and the card's first layout.
    std::vector<double> perPreview;
    QString shownSource;
    double lastPreview = -1;
    double processStart = 0;
    int framesStart = 0;
    double processMilliseconds = 0, wallMilliseconds = 0;
    QElapsedTimer wall;
    QObject::connect(automation, &TessalComputerPreviewModel::previewImageChanged, &application, [&] {
        const QString source = automation->previewSource();
        if (source.isEmpty() || source == shownSource) return;
        shownSource = source;
        const double now = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        if (++previews == 2) {
            wall.start();
            framesStart = frames;
            processStart = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            // The end: one timer, so that the measuring adds no wake-ups of its own.
            QTimer::singleShot(seconds * 1000, &application, [&] {
                processMilliseconds = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
                wallMilliseconds = wall.nsecsElapsed() / 1e6;
                application.quit();
            });
        } else if (previews > 2) {
            perPreview.push_back(now - lastPreview);
        }
        lastPreview = now;
    });

    // How often the shown picture went away while the next one loaded (the card would
    // show its waiting text meanwhile): watched on every image of the card.
    int hidden = 0;
    for (QQuickItem* item : centre->findChildren<QQuickItem*>())
        if (item->metaObject()->indexOfProperty("fillMode") >= 0 && item->metaObject()->indexOfProperty("status") >= 0)
            QObject::connect(item, &QQuickItem::visibleChanged, &application, [&hidden, item] {
                if (!item->isVisible() && item->property("status").toInt() == 2) ++hidden;
            });

    // The selected application starts the preview, once the applications have been read.
    QTimer selecting;
    selecting.setInterval(20);
    QObject::connect(&selecting, &QTimer::timeout, &application, [&] {
        if (automation->applications().empty()) return;
        selecting.stop();
        automation->setSelectedApplicationID("org.example.Target");
    });
    selecting.start();

    QTimer::singleShot((seconds + 30) * 1000, &application, [&] { application.exit(2); });

    const int status = application.exec();
    if (status != 0) {
        std::fprintf(stderr, "no preview arrived (%d shown)\n", previews);
        return status;
    }
    const bool imageShown = [&] {
        QObject* image = nullptr;
        for (QObject* named : centre->findChildren<QObject*>())
            if (named->property("source").toString() == shownSource) image = named;
        return image && image->property("status").toInt() == 1;
    }();
    app.model.automation()->closeAutomation();
    std::printf("centre open to first frame: %.1f ms\n", openMilliseconds);
    std::printf("picture %zu KB, %d previews and %d frames over %.1f s, the last one %s\n", picture.size() / 1024,
                previews, frames - framesStart, wallMilliseconds / 1e3, imageShown ? "shown" : "not shown");
    std::printf("picture hidden while the next one loaded: %d times\n", hidden);
    std::printf("main thread per second without the centre: %.2f ms\n", baseline);
    printFigures("main thread per preview", perPreview, 2);
    printFigures("of which drawing, per frame", perFrame, 2);
    std::printf("process while idle: %.2f%% of one core (aim 3%%)\n", 100.0 * processMilliseconds / wallMilliseconds);
    return 0;
}
