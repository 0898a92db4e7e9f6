/*
 * Runs the model menu's view model on a fake host, with the real selection, feature state,
 * composer, navigation state and manager around it. A test changes one of these inputs and reads
 * the menu back through its version, its entries, its change signal or the label it gives the
 * composer. Choices run the other way: an entry kind handed to `chooseModelMenuEntry` has to show
 * up in the navigation state or on the host. Signals are counted only once a spy is connected and
 * `refresh` has run with it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/FakeModelsHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelMenuModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal::test {
namespace {

class ModelMenuModel : public ::testing::Test, public ModelsFixture {
public:
    // The selection comes first because the manager takes a raw pointer to it, and the menu takes
    // pointers to both. The other collaborators are members, so they already exist when this body
    // runs.
    ModelMenuModel() {
        selection = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        selection->attach(executor, sleeper);
        downloads.attach(executor);
        // The models are ranked for a balanced effort.
        composer.setEffort(AgentEffort::balanced);
        manager = std::make_unique<TessalModelManagerModel>(
            host, TessalModelManagerModel::Collaborators{
                      executor, selection.get(), &downloads, &features, &composer, &navigation, &host.quit, &host.lines,
                      &host.gate, TessalModelManagerModel::Engine{[] { return true; }, [] { return true; }, 0}});
        menu = std::make_unique<TessalModelMenuModel>(
            host, TessalModelMenuModel::Collaborators{executor, selection.get(), &downloads, &features, &composer,
                                                      manager.get(), &navigation});
    }

    // The order of these members matters: they are destroyed in reverse, so the menu goes first
    // and the manager next, while the objects they point to are still alive.
    FakeModelsHost host;
    std::unique_ptr<TessalModelSelectionModel> selection;
    SwitchableDownloads downloads;
    TessalModelFeatureState features;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalAppNavigationState navigation;
    std::unique_ptr<TessalModelManagerModel> manager;
    std::unique_ptr<TessalModelMenuModel> menu;
};

TEST_F(ModelMenuModel, TheVersionChangesOnlyWithTheEntries) {
    const int first = menu->modelMenuVersion();
    EXPECT_EQ(menu->modelMenuVersion(), first);
    // A caller that passes the version it already has gets a map holding the version alone, which
    // is how it can tell that its entries are still good.
    EXPECT_EQ(menu->modelMenuSince(first), (QVariantMap{{"version", first}})) << "no entries when unchanged";
    host.block(true);
    const QVariantMap locked = menu->modelMenuSince(first);
    EXPECT_EQ(locked.value("version").toInt(), first + 1);
    EXPECT_TRUE(locked.value("locked").toBool()) << "a running task locks the menu";
    EXPECT_FALSE(locked.value("choices").toList().isEmpty());
}

TEST_F(ModelMenuModel, MenuChangedOnlyForAFollowedMenuThatChanged) {
    // Nothing follows the menu yet. This call must not use up the first announcement: the next
    // `refresh`, with the spy connected, still emits once although no input changed in between.
    menu->refresh();
    QSignalSpy changed(menu.get(), &TessalModelMenuModel::menuChanged);
    menu->refresh();
    EXPECT_EQ(changed.count(), 1) << "the first look once a view follows";
    menu->refresh();
    EXPECT_EQ(changed.count(), 1);
    // A plain field is set here and `activeChanged` is not emitted, so the `refresh` below is what
    // finds the transfer.
    downloads.active = true;
    menu->refresh();
    EXPECT_EQ(changed.count(), 2) << "a transfer locks the menu";
}

// A followed menu follows its inputs' own signals; nothing outside calls `refresh`.
TEST_F(ModelMenuModel, AFollowedMenuFollowsItsInputsSignals) {
    QSignalSpy changed(menu.get(), &TessalModelMenuModel::menuChanged);
    menu->refresh();
    ASSERT_EQ(changed.count(), 1) << "the first look";
    struct Row {
        const char* what;
        std::function<void()> input;
        bool locked;
    };
    // The rows run in order on one menu and each undoes the one before, so the lock flips at every
    // step.
    const Row rows[] = {
        {"a transfer starts",
         [&] {
             downloads.active = true;
             emit downloads.activeChanged();
         },
         true},
        {"it ends",
         [&] {
             downloads.active = false;
             emit downloads.activeChanged();
         },
         false},
        {"the engine starts", [&] { selection->setIsStarting(true); }, true},
        {"it is up", [&] { selection->setIsStarting(false); }, false},
    };
    // One for the first look; the four rows take it to 5 and the mode change to 6.
    int expected = 1;
    for (const auto& row : rows) {
        row.input();
        EXPECT_EQ(changed.count(), ++expected) << row.what;
        EXPECT_EQ(menu->modelMenu().value("locked").toBool(), row.locked) << row.what;
    }
    composer.setMode(ComposerMode::plan);
    EXPECT_EQ(changed.count(), ++expected) << "the Plan entry is checked";
}

// The composer's model label is the menu's to give and to follow: its mode, its effort and
// the selection, with no application around them; a keystroke reads nothing.
TEST_F(ModelMenuModel, TheComposersModelLabelFollowsItsInputsByItself) {
    auto* view = composer.view();
    ASSERT_EQ(view->inferenceSelection(), menu->inferenceSelection());
    QSignalSpy labelChanges(view, &TessalComposerViewState::inferenceSelectionChanged);
    composer.setDraft("A keystroke");
    EXPECT_EQ(labelChanges.count(), 0);
    struct Row {
        const char* what;
        std::function<void()> input;
    };
    // The fixture starts at balanced, so quick has to come first: balanced as the first row would
    // change nothing.
    const Row rows[] = {
        {"the effort", [&] { composer.setEffort(AgentEffort::quick); }},
        {"the effort back", [&] { composer.setEffort(AgentEffort::balanced); }},
    };
    int expected = 0;
    for (const auto& row : rows) {
        const auto before = view->inferenceSelection();
        row.input();
        EXPECT_EQ(labelChanges.count(), ++expected) << row.what;
        EXPECT_NE(view->inferenceSelection(), before) << row.what;
        EXPECT_EQ(view->inferenceSelection(), menu->inferenceSelection()) << row.what;
    }
}

TEST_F(ModelMenuModel, ChoicesGoThroughTheirOwners) {
    menu->chooseModelMenuEntry("manage", "");
    EXPECT_TRUE(navigation.showSetup());
    // Closed again, so that the locked case further down starts from a closed setup.
    navigation.setShowSetup(false);

    composer.setMode(ComposerMode::agent);
    menu->chooseModelMenuEntry("plan", "");
    EXPECT_EQ(host.chosenMode, ComposerMode::plan);
    // Cleared, so that a value found afterwards could only come from the second choice.
    host.chosenMode.reset();
    host.planAllowed = false;
    menu->chooseModelMenuEntry("plan", "");
    EXPECT_FALSE(host.chosenMode.has_value()) << "a disabled entry does nothing";

    host.block(true);
    menu->chooseModelMenuEntry("manage", "");
    EXPECT_FALSE(navigation.showSetup()) << "the locked menu opens nothing";
    menu->chooseModelMenuEntry("nothing", "");
    // Checked last, so it covers the earlier choices too: Plan arrives in `chosenMode` and Manage
    // in the navigation state, and neither leaves an entry in `calls`.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ModelMenuModel, TheInferenceLabelNamesTheChoice) {
    selection->setAutomaticModelSelection(false);
    selection->setSelectedModel("qwen3:4b");
    // No catalogue was refreshed in this fixture, so a model that was not listed still needs a
    // name and an effort title. Their wording is left open.
    const auto label = menu->inferenceSelection();
    EXPECT_FALSE(label.value("modelName").toString().isEmpty());
    EXPECT_FALSE(label.value("effortTitle").toString().isEmpty());
    EXPECT_TRUE(label.contains("fast"));
}

}  // namespace
}  // namespace tessal::test
