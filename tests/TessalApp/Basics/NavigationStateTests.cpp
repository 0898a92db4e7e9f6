/*
 * Checks the navigation state's starting values and two habits of its setters: showing the
 * workspace inspector clears the tracking selection, and assigning a destination is announced even
 * when it is the current one.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

// Each call makes new random ids, so a second selection differs from the first.
TessalTrackingSelection someSelection() { return {Uuid::random(), Uuid::random(), Uuid::random(), {}, {}}; }

TEST(NavigationState, StartsOnTheWorkspaceWithNothingShown) {
    ensureQtApplication();
    TessalAppNavigationState state;
    EXPECT_EQ(state.destination(), TessalAppDestination::workspace);
    EXPECT_EQ(state.settingsSection(), TessalSettingsSection::general);
    EXPECT_FALSE(state.showSetup() || state.showScheduledTasks() || state.showAutomation() || state.showWorkspace());
    EXPECT_FALSE(state.hasTrackingSelection());
}

TEST(NavigationState, ShowingTheInspectorClearsTheSelectionEveryTime) {
    ensureQtApplication();
    TessalAppNavigationState state;
    state.setTrackingSelection(someSelection());
    state.setShowWorkspace(false);
    EXPECT_TRUE(state.hasTrackingSelection()) << "hiding keeps it";
    state.setShowWorkspace(true);
    EXPECT_FALSE(state.hasTrackingSelection());
    state.setTrackingSelection(someSelection());
    // true is assigned over true here, so a setter that returned early on an equal value would
    // leave the new selection standing.
    state.setShowWorkspace(true);
    EXPECT_FALSE(state.hasTrackingSelection()) << "already shown, still cleared";
}

TEST(NavigationState, AnnouncesEveryAssignment) {
    ensureQtApplication();
    TessalAppNavigationState state;
    QSignalSpy destination(&state, &TessalAppNavigationState::destinationChanged);
    // A new state already starts at workspace, so neither assignment changes the value, yet both
    // are counted.
    state.setDestination(TessalAppDestination::workspace);
    state.setDestination(TessalAppDestination::workspace);
    EXPECT_EQ(destination.count(), 2);
}

}  // namespace
}  // namespace tessal::test
