/*
 * Steps a single gate through a table of input changes and checks the blocked value and the number
 * of signals after each one. The rows build on each other, because the gate and the spy live
 * through the whole table, so their order matters.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

// Each input alone blocks; the signal comes when the whole value changes, never for an
// input that changes while another already blocks.
TEST(ModelChangesGate, AnyInputBlocksAndOnlyAChangeOfTheValueIsAnnounced) {
    ensureQtApplication();
    TessalModelChangesGate gate;
    QSignalSpy changes(&gate, &TessalModelChangesGate::blockedChanged);
    struct Row {
        const char* what;
        std::function<void()> change;
        bool blocked;
        // The running total since the spy was made, not the signals of this row alone.
        int changes;
    };
    // The response and the scheduled task overlap: when the response ends, the gate stays blocked
    // and the total stays at 1, and only the end of the task opens it and brings the total to 2.
    const Row rows[] = {
        {"a response starts", [&] { gate.setResponding(true); }, true, 1},
        {"the same again", [&] { gate.setResponding(true); }, true, 1},
        {"a scheduled task runs too", [&] { gate.setScheduledRunning(true); }, true, 1},
        {"the response ends", [&] { gate.setResponding(false); }, true, 1},
        {"the scheduled task ends", [&] { gate.setScheduledRunning(false); }, false, 2},
        {"computer work is planned", [&] { gate.setComputerWorking(true); }, true, 3},
        {"it ends", [&] { gate.setComputerWorking(false); }, false, 4},
        {"the application shuts down", [&] { gate.setShuttingDown(true); }, true, 5},
    };
    EXPECT_FALSE(gate.isBlocked());
    for (const auto& row : rows) {
        row.change();
        EXPECT_EQ(gate.isBlocked(), row.blocked) << row.what;
        EXPECT_EQ(changes.count(), row.changes) << row.what;
    }
}

}  // namespace
}  // namespace tessal::test
