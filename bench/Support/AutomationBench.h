// The automation centre's model in a view benchmark, made as the application makes it but over a
// stand-in desktop.
#pragma once

#include <memory>
#include <utility>

#include "Platform/Clock.h"
#include "Support/AppViewBench.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Basics/TessalAppSleeper.h"

namespace tessal::bench {

// Every automation model `app` makes from now on controls `desktop` and reads `clock`.
inline void automateOver(BenchAppModel& app, std::shared_ptr<AutomationControlling> desktop,
                         std::shared_ptr<Clock> clock) {
    app.model.automation()->makeAutomationModel = [&app, desktop = std::move(desktop),
                                                   clock = std::move(clock)](QObject* parent) {
        AutomationModel::Ports ports;
        ports.executor = app.model.executor();
        ports.sleeper = TessalAppSleeper::timers(&app.model);
        ports.clock = clock;
        ports.controller = desktop;
        ports.sampler = AutomationSampling::system();
        return new AutomationModel(std::move(ports), parent);
    };
}

}  // namespace tessal::bench
