// How soon a keystroke in "Search settings" shows: the time from the key reaching the
// settings view's search field to the window's next frame, one character at a time while
// "computer browser" is typed and then deleted, with the software renderer, over the
// application's own view and application model. Budget: 2 ms a keystroke. The platform's
// wait before a requested frame (QT_QPA_UPDATE_IDLE_TIME, 5 ms unless set) is set to 0
// here, so that the figure is the view's own work. Run by hand:
// build-release/bench/SettingsSearchBench [passes] (QT_QPA_PLATFORM=offscreen will do).

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Support/AppViewBench.h"

namespace {

using namespace tessal;
using namespace tessal::bench;

// One key pressed and released, as the window receives it.
void press(QQuickWindow& window, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &up);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);

    BenchAppModel app;
    BenchView view(app.model, 901, 700);
    QQuickWindow& window = view.window;
    auto* settings = view.load("SettingsView { width: 901; height: 700 }\n", "SettingsSearch");
    if (!settings) {
        std::fprintf(stderr, "no settings view: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    auto* field = qobject_cast<QQuickItem*>(findNamed(settings, "settingsSearchField"));
    if (!field) {
        std::fprintf(stderr, "no search field\n");
        return 1;
    }
    window.show();
    window.requestActivate();

    // Typed a character at a time, then deleted a character at a time.
    const QString typed = QStringLiteral("computer browser");
    std::vector<QString> expected;
    for (int length = 1; length <= typed.size(); ++length) expected.push_back(typed.left(length));
    for (int length = typed.size() - 1; length >= 0; --length) expected.push_back(typed.left(length));

    FrameTimer timer(window);
    std::size_t step = 0;
    int failures = 0;
    auto keystroke = [&] {
        const std::size_t index = step % expected.size();
        timer.start();
        if (index < static_cast<std::size_t>(typed.size())) {
            const QChar character = typed.at(static_cast<int>(index));
            press(window, character == u' ' ? Qt::Key_Space : Qt::Key_A + (character.unicode() - u'a'),
                  QString(character));
        } else {
            press(window, Qt::Key_Backspace, QString());
        }
        if (field->property("text").toString() != expected[index]) ++failures;
    };
    timer.framed = [&] {
        if (++step >= expected.size() * static_cast<std::size_t>(passes)) {
            QMetaObject::invokeMethod(&application, &QGuiApplication::quit, Qt::QueuedConnection);
            return;
        }
        // The next key once this frame is over, at a brisk typist's pace.
        QTimer::singleShot(40, &application, keystroke);
    };
    QTimer::singleShot(1000, &application, [&] {
        field->forceActiveFocus();
        if (!field->hasActiveFocus()) {
            std::fprintf(stderr, "the search field has no focus\n");
            application.exit(1);
            return;
        }
        keystroke();
    });
    const int status = application.exec();
    const std::vector<double>& milliseconds = timer.milliseconds;
    if (status != 0 || milliseconds.empty()) return status ? status : 1;
    if (failures > 0) {
        std::fprintf(stderr, "%d keystrokes did not give the expected text\n", failures);
        return 1;
    }
    std::vector<double> sorted = milliseconds;
    std::sort(sorted.begin(), sorted.end());
    const auto percentile = [&](double share) {
        return sorted[std::min(sorted.size() - 1,
                               static_cast<std::size_t>(share * static_cast<double>(sorted.size())))];
    };
    const auto slowest = std::max_element(milliseconds.begin(), milliseconds.end()) - milliseconds.begin();
    std::printf(
        "\"Search settings\", key to frame over %zu keystrokes (%d passes of typing and deleting \"%s\", "
        "frame wait %s ms): median %.2f ms, p95 %.2f ms, max %.2f ms at \"%s\" (budget 2 ms)\n",
        sorted.size(), passes, qPrintable(typed), qgetenv("QT_QPA_UPDATE_IDLE_TIME").constData(), percentile(0.5),
        percentile(0.95), sorted.back(), qPrintable(expected[static_cast<std::size_t>(slowest) % expected.size()]));
    return 0;
}
