/*
 * Builds an automation model from fakes the test controls by hand, so that time, planning and
 * desktop access advance only when a test says so. A test calls open() to create the model, then
 * load() to draw the panels over it, and then alternates between press() or fire() and reading the
 * items by name. Changes in the model's pending action flow into the review presentation, and the
 * presentation's answers flow back into the model.
 */
#pragma once

// The automation centre's panels over a real automation model: a desktop, planner and
// clock of the model's tests, the application model of the view tests behind it, and the
// review dialog's presentation answering into the model as the centre wires it.

#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <memory>

#include "ModelDomain/Providers/LocalModel.h"
#include "Platform/Task.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Automation/AutomationFakes.h"
#include "TessalApp/Automation/TessalActionReviewPresentation.h"

namespace tessal::test {

// open() has to come before load(), and load() before any lookup by name.
class AutomationPanelsHarness {
public:
    // Gives the shell a connected provider with a selected model before any panel is drawn.
    AutomationPanelsHarness() {
        shell.selection->setModels({LocalModel{"llama", 0, std::nullopt, std::nullopt, std::nullopt}});
        shell.selection->setSelectedModel("llama");
        shell.selection->setIsConnected(true);
    }
    // Left to declaration order, the model would end first, because it is declared after the
    // views.
    ~AutomationPanelsHarness() {
        // The views go before the model they read.
        views.reset();
        model.reset();
    }

    void open() {
        AutomationModel::Ports ports;
        ports.executor = executor;
        ports.sleeper = sleeper;
        ports.clock = clock;
        ports.controller = desktop;
        ports.planner = [planner = planner] { return planner; };
        ports.sampler = sampler;
        ports.overlay = overlay;
        // The work runs at once on the calling thread, with the stop token in effect, so no test
        // has to wait for a thread.
        ports.startWork = [](std::stop_token stop, std::function<void()> work) { task::withStopToken(stop, work); };
        model = std::make_unique<AutomationModel>(std::move(ports));
        // Passes the dialog's visibility and the action under review on together; without a
        // pending action the review is empty.
        const auto publish = [this] {
            std::optional<TessalActionReviewPresentation::Review> pending;
            if (model->pendingAction())
                pending = TessalActionReviewPresentation::Review{model->pendingAction()->id.text(),
                                                                 model->pendingAction()->details.text()};
            presentation.update(model->showConfirmation(), pending);
        };
        // The model is also the context object, so the connections end with it.
        QObject::connect(model.get(), &AutomationModel::showConfirmationChanged, model.get(), publish);
        QObject::connect(model.get(), &AutomationModel::pendingActionChanged, model.get(), publish);
        shell.model->bindAutomationModel(*model);
        settle();
        // Drops the sleeps that opening has started, so a test meets only those caused by its own
        // steps.
        sleeper->pending.clear();
    }
    // Loads the panels and draws them once; null (and a failure) when they do not load.
    QQuickItem* load() {
        root = views->load(
            QUrl::fromLocalFile(
                QString::fromStdString((fixturesDirectory() / "qml" / "AutomationPanelsFixture.qml").string()))
                .toString(),
            {{"automation", QVariant::fromValue<QObject*>(model.get())},
             {"review", QVariant::fromValue<QObject*>(&presentation)}});
        // Rendering once brings the items into their first drawn state; a failed render counts as
        // a failed load.
        if (root && !ViewHarness::render(*root->window())) return nullptr;
        return root;
    }
    // The executor goes first, because its work can post events that Qt then delivers.
    void settle() {
        executor->runUntilIdle();
        QCoreApplication::processEvents();
    }
    // Lets a sleep of the given length end and carries out what was waiting for it.
    void fire(std::chrono::milliseconds delay) {
        sleeper->fire(delay);
        settle();
    }
    QObject* named(const char* name) const { return findNamed(root->window(), QString::fromLatin1(name)); }
    // An item that is not found counts as disabled, so a false result alone does not prove that
    // the item exists.
    bool enabled(const char* name) const {
        QObject* found = named(name);
        return found && found->property("enabled").toBool();
    }
    bool visible(const char* name) const {
        QObject* found = named(name);
        return found && found->property("visible").toBool();
    }
    // Emits the item's clicked signal directly, without a mouse event, so neither its position nor
    // its enabled state is consulted. A missing name is passed over in silence.
    void press(const char* name) {
        QObject* found = named(name);
        if (found) QMetaObject::invokeMethod(found, "clicked");
        settle();
    }

    ShellModel shell;
    ScopedLocalization localization;
    // The views are built from the shell and the localization, so both must be declared above
    // them.
    std::unique_ptr<ViewHarness> views = std::make_unique<ViewHarness>(*shell.model, localization.get());
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));
    // The sleeper and the desktop share the one clock declared above them, so they agree on the
    // time.
    std::shared_ptr<SteppedSleeper> sleeper = std::make_shared<SteppedSleeper>(clock);
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(clock);
    std::shared_ptr<ScriptedPlanner> planner = std::make_shared<ScriptedPlanner>();
    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
    std::shared_ptr<RecordingOverlay> overlay = std::make_shared<RecordingOverlay>();
    std::unique_ptr<AutomationModel> model;
    // The three answers look up `model` only when they are called, so the presentation can be
    // built before open() has created it.
    TessalActionReviewPresentation presentation{{
        [this] { model->setShowConfirmation(false); },
        [this] { model->executeReviewed(); },
        [this] { model->dismissReview(); },
    }};
    QQuickItem* root = nullptr;
};

}  // namespace tessal::test
