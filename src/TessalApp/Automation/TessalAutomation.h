#pragma once

// The automation centre's lifetime: one model while the centre is open, over the
// desktop controller behind the user's consent, made when a view opens the centre and
// let go when it closes. A goal that a chat hands over while the centre is open is passed
// on once, when its identifier changes. The runs of the agent's desktop tools and computer
// work are reached through it (`runs`).

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "TessalApp/Automation/TessalAutomationHost.h"
#include "TessalApp/Automation/TessalComputerWorkRuns.h"

namespace tessal {

class AutomationModel;
class MainExecutor;
class TessalAppSleeper;
class TessalAgentToolsModel;

class TessalAutomation : public QObject {
    Q_OBJECT
    // The centre's model while the centre is open, else null.
    Q_PROPERTY(tessal::AutomationModel* model READ model NOTIFY modelChanged)
    Q_PROPERTY(tessal::TessalComputerWorkRuns* runs READ runs CONSTANT)
    Q_MOC_INCLUDE("TessalApp/Automation/AutomationModel.h")
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalAppSleeper> sleeper;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalComputerWorkRuns* runs = nullptr;
    };
    TessalAutomation(TessalAutomationHost& host, Collaborators collaborators, QObject* parent = nullptr);

    AutomationModel* model() const;
    // The agent's desktop tools and the computer work handed to the centre.
    TessalComputerWorkRuns* runs() const { return with_.runs; }
    // Makes the centre's model (configured, taking a waiting goal) or returns the open one.
    Q_INVOKABLE tessal::AutomationModel* openAutomation();
    // Closes the centre's model and lets it go; nothing of it runs afterwards.
    Q_INVOKABLE void closeAutomation();
    // Makes the centre's model with `parent` (a test's stand-in ports); the desktop's when unset.
    std::function<AutomationModel*(QObject* parent)> makeAutomationModel;

signals:
    void modelChanged();

private:
    TessalAutomationHost& host_;
    Collaborators with_;
    QPointer<AutomationModel> model_;
};

}  // namespace tessal
