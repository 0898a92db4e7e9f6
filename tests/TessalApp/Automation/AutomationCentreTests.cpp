/*
 * Follows one AutomationModel through TessalAutomation: opened, opened again, closed twice and
 * opened anew. A factory set by the fixture counts the models made, the host records which were
 * bound, and a signal spy counts the changes. Closing defers deletion, so the test delivers the
 * deferred-delete events itself.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "TessalApp/Automation/AutomationFakes.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Automation/TessalAutomation.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

class RecordingCentreHost : public TessalAutomationHost {
public:
    void bindAutomationModel(AutomationModel& model) override { bound.push_back(&model); }
    bool canStartAgentGoal(const Uuid&) const override { return true; }
    void agentGoalStarted(const Uuid&) override {}
    void reportAgentProgress(const Uuid&, const std::string&, const std::vector<std::string>&, bool) override {}
    void finishComputerActivity(const Uuid&, ResponseActivity::State) override {}
    // Plain pointers that the host does not own. They outlast closed models, so they may be
    // compared or counted but not followed.
    std::vector<AutomationModel*> bound;
};

class AutomationCentre : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // Replaces the way the centre makes its model, with ports that run on the manual clock and
        // fake desktop. Passing `parent` on gives the model a Qt owner.
        centre.makeAutomationModel = [this](QObject* parent) {
            AutomationModel::Ports ports;
            ports.executor = executor;
            ports.sleeper = sleeper;
            ports.clock = clock;
            ports.controller = desktop;
            ++made;
            return new AutomationModel(std::move(ports), parent);
        };
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));
    std::shared_ptr<SteppedSleeper> sleeper = std::make_shared<SteppedSleeper>(clock);
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(clock);
    TessalAgentToolsModel computerWork;
    RecordingCentreHost host;
    // Takes the host, executor, sleeper and computerWork, so it is declared after them and
    // destroyed before them.
    TessalAutomation centre{host, {executor, sleeper, &computerWork}};
    int made = 0;
};

TEST_F(AutomationCentre, OneModelWhileOpenBoundOnceAndLetGoOnClose) {
    QSignalSpy changed(&centre, &TessalAutomation::modelChanged);
    EXPECT_EQ(centre.model(), nullptr);
    AutomationModel* opened = centre.openAutomation();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(centre.model(), opened);
    EXPECT_EQ(centre.openAutomation(), opened);
    EXPECT_EQ(made, 1);
    // The second openAutomation() returned the same model, so it must not have bound it again or
    // sent another signal.
    EXPECT_EQ(host.bound, std::vector<AutomationModel*>{opened});
    EXPECT_EQ(changed.count(), 1);

    // A QPointer becomes null when its object is destroyed, which makes the deletion visible
    // without touching the freed model.
    QPointer<AutomationModel> held(opened);
    centre.closeAutomation();
    EXPECT_EQ(centre.model(), nullptr);
    EXPECT_EQ(changed.count(), 2);
    // Closing with nothing open is allowed and sends no signal.
    centre.closeAutomation();
    EXPECT_EQ(changed.count(), 2);
    // No event loop runs in this test, so a deferred delete would stay queued without this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull());

    // A new opening makes a new model.
    EXPECT_NE(centre.openAutomation(), nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(host.bound.size(), 2u);
    centre.closeAutomation();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Lets work still queued on the executor finish while the fixture's members exist.
    executor->runUntilIdle();
}

}  // namespace
}  // namespace tessal::test
