// How soon the automation centre shows a goal handed over from a chat, by the goal's
// language: from the hand-off (the goal waiting and the flag that shows the centre set, as
// the chat's hand-off leaves them) to the centre window's first frame, and to the goal in
// its field, for goals of about 70 characters in English, Turkish and Ukrainian. The
// centre is the application's own window, made by the loader the main window uses, over
// a real automation model on a stand-in desktop where control is not yet allowed (the goal
// waits there for permission). Aim: the same in every language, within two frames once the
// window's types are loaded. Run by hand from a Release build:
// build-release/bench/AutomationHandOffBench [runs per language] (QT_QPA_PLATFORM=offscreen
// will do; 10 when not given).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/AutomationBench.h"
#include "TessalApp/Automation/AutomationFakes.h"
#include "TessalApp/Automation/AutomationModel.h"

using namespace tessal;
using namespace tessal::bench;

namespace {

struct Goal {
    const char* language;
    std::string text;
};

const std::vector<Goal>& goals() {
    static const std::vector<Goal> all{
        {"en", "Press the button in Target, then check that a label appeared in its window"},
        {"tr", "Target’taki düğmeye bas, sonra penceresinde bir yazının göründüğünü denetle"},
        {"uk", "Натисни кнопку в Target, а потім перевір, чи з’явився напис у його вікні"},
    };
    return all;
}

struct Figures {
    std::vector<double> frame;
    std::vector<double> goal;
};

void print(const char* language, const char* what, const std::vector<double>& milliseconds) {
    if (milliseconds.empty()) {
        std::printf("%s %s: none\n", language, what);
        return;
    }
    std::printf("%s, hand-off to %s", language, what);
    printFirstAndAgain(milliseconds);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QGuiApplication application(argc, argv);

    BenchAppModel app;
    const auto clock = Clock::system();
    auto desktop = std::make_shared<test::FakeDesktop>(clock);
    automateOver(app, desktop, clock);

    BenchView view(app.model, 1100, 800);
    auto* loader = view.load(
        "LazyViewLoader {\n"
        "  id: sheet\n"
        "  active: App.model.navigation.showAutomation\n"
        "  viewFile: \"qrc:/Tessal/qml/Automation/AutomationCenterWindow.qml\"\n"
        "  properties: function () { return { appModel: App.model, transientParent: sheet.Window.window } }\n"
        "  Connections {\n"
        "    target: sheet.item\n"
        "    function onDismissed() { App.model.navigation.showAutomation = false }\n"
        "  }\n"
        "}\n",
        "AutomationHandOff");
    if (!loader) {
        std::fprintf(stderr, "no loader: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    view.window.show();

    auto* navigation = app.model.navigation();
    auto* work = app.model.agentTools();
    std::map<std::string, Figures> figures;
    QElapsedTimer clockSinceHandOff;
    std::size_t next = 0;
    const Goal* current = nullptr;
    bool framed = false;
    bool accepted = false;
    QMetaObject::Connection frameSwapped;
    QMetaObject::Connection instruction;

    std::function<void()> handOff;
    const auto finish = [&] {
        QObject::disconnect(frameSwapped);
        QObject::disconnect(instruction);
        // Closed as the close button closes it, then handed over again once that is drawn.
        navigation->setShowAutomation(false);
        work->setPendingAgentGoal(std::nullopt);
        work->agentConversation.reset();
        work->setComputerWorkActive(false);
        if (++next >= goals().size() * static_cast<std::size_t>(runs)) {
            QTimer::singleShot(100, &application, &QGuiApplication::quit);
            return;
        }
        QTimer::singleShot(300, &application, handOff);
    };
    const auto settle = [&] {
        if (framed && accepted) QMetaObject::invokeMethod(&application, finish, Qt::QueuedConnection);
    };
    QObject::connect(app.model.automation(), &TessalAutomation::modelChanged, &application, [&] {
        AutomationModel* automation = app.model.automation()->model();
        if (!automation || !current) return;
        instruction = QObject::connect(automation, &AutomationModel::plannerInstructionChanged, &application, [&] {
            AutomationModel* shown = app.model.automation()->model();
            if (accepted || !shown || shown->plannerInstruction() != current->text) return;
            accepted = true;
            figures[current->language].goal.push_back(clockSinceHandOff.nsecsElapsed() / 1e6);
            settle();
        });
    });
    handOff = [&] {
        current = &goals()[next % goals().size()];
        framed = accepted = false;
        const PendingAgentGoal goal{Uuid::random(), current->text, "balanced", Uuid::random(), Uuid::random()};
        work->agentConversation = goal;
        work->setComputerWorkActive(true);
        work->setPendingAgentGoal(goal);
        clockSinceHandOff.start();
        navigation->setShowAutomation(true);
        auto* centre = qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>());
        if (!centre) {
            std::fprintf(stderr, "the centre did not open\n");
            application.exit(1);
            return;
        }
        frameSwapped = QObject::connect(centre, &QQuickWindow::frameSwapped, &application, [&] {
            if (framed) return;
            framed = true;
            figures[current->language].frame.push_back(clockSinceHandOff.nsecsElapsed() / 1e6);
            settle();
        });
    };
    QTimer::singleShot(1000, &application, handOff);
    const int status = application.exec();
    if (status != 0) return status;
    for (const auto& goal : goals()) {
        print(goal.language, "the centre's first frame", figures[goal.language].frame);
        print(goal.language, "the goal in its field", figures[goal.language].goal);
    }
    return 0;
}
