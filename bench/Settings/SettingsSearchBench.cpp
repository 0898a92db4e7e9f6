// How soon a keystroke in "Search settings" shows: the time from the key reaching the
// settings view's search field to the window's next frame, one character at a time while
// "computer browser" is typed and then deleted, with the software renderer, over the
// application's own view and application model. Budget: 2 ms a keystroke. The platform's
// wait before a requested frame (QT_QPA_UPDATE_IDLE_TIME, 5 ms unless set) is set to 0
// here, so that the figure is the view's own work. Run by hand:
// build-release/bench/SettingsSearchBench [passes] (QT_QPA_PLATFORM=offscreen will do).

#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/UserDefaults.h"
#include "Tessal/Shell/TessalRefusingNetworkAccess.h"
#include "Tessal/Shell/TessalShell.h"
#include "Tessal/Shell/TessalViewContext.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Support/TessalAppLocalization.h"
#include "TessalLocalization/TessalLocalization.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

using namespace tessal;

QObject* findNamed(QObject* root, const char* name) {
    if (root->objectName() == QLatin1String(name)) return root;
    for (QObject* child : root->children())
        if (QObject* found = findNamed(child, name)) return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findNamed(child, name)) return found;
    return nullptr;
}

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
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QTemporaryDir folder;

    AppModel::Ports ports;
    ports.stopOwnedRuntime = [] {};
    AppModel model(
        UserDefaults::inMemory(),
        TessalAppConversationDependencies{
            TessalConversationHistoryStore{std::filesystem::path(folder.path().toStdString()) / "c.json"},
            std::make_unique<TessalNotificationsModel>(), std::make_unique<TessalVoiceModel>()},
        TessalAppWorkspaceDependencies{std::make_unique<TessalSidebarState>(), std::make_unique<MCPConnectionsModel>(),
                                       std::make_unique<TessalScheduledTasksModel>()},
        TessalAppModelDependencies{std::make_unique<TessalModelSelectionModel>(),
                                   std::make_unique<TessalModelDownloads>(),
                                   std::make_unique<TessalConnectionBalancesModel>(), nullptr,
                                   std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
        std::move(ports));

    TessalAppLocalization localization(std::make_shared<TessalLocalization>(UserDefaults::inMemory()));
    TessalViewContext context(&model, &localization);
    TessalRefusingNetworkAccessFactory network;
    QQmlEngine engine;
    TessalShell::prepareEngine(engine, network, context);
    QQuickWindow window;
    window.resize(901, 700);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Tessal\n"
                                        "SettingsView { width: 901; height: 700 }\n"),
                      QUrl(QStringLiteral("bench:SettingsSearch.qml")));
    auto* view = qobject_cast<QQuickItem*>(component.isReady() ? component.create(engine.rootContext()) : nullptr);
    if (!view) {
        std::fprintf(stderr, "no settings view: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    view->setParentItem(window.contentItem());
    view->setParent(&window);
    auto* field = qobject_cast<QQuickItem*>(findNamed(view, "settingsSearchField"));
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

    std::vector<double> milliseconds;
    QElapsedTimer clock;
    bool measuring = false;
    std::size_t step = 0;
    int failures = 0;
    auto keystroke = [&] {
        const std::size_t index = step % expected.size();
        measuring = true;
        clock.start();
        if (index < static_cast<std::size_t>(typed.size())) {
            const QChar character = typed.at(static_cast<int>(index));
            press(window, character == u' ' ? Qt::Key_Space : Qt::Key_A + (character.unicode() - u'a'),
                  QString(character));
        } else {
            press(window, Qt::Key_Backspace, QString());
        }
        if (field->property("text").toString() != expected[index]) ++failures;
    };
    QObject::connect(&window, &QQuickWindow::frameSwapped, &application, [&] {
        if (!measuring) return;
        measuring = false;
        milliseconds.push_back(clock.nsecsElapsed() / 1e6);
        if (++step >= expected.size() * static_cast<std::size_t>(passes)) {
            QMetaObject::invokeMethod(&application, &QGuiApplication::quit, Qt::QueuedConnection);
            return;
        }
        // The next key once this frame is over, at a brisk typist's pace.
        QTimer::singleShot(40, &application, keystroke);
    });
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
