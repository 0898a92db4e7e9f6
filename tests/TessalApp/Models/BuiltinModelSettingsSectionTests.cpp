/*
 * Drives the settings section for the built-in engine from typed text to the stored settings and
 * back. A test calls make, types into the fields controller, then applies or asks for the
 * defaults, and compares the section's error, the fields and the selection's settings. The
 * selection is the shared state: a save through the section or through the connections model ends
 * there, and the fields are loaded from it again. The last test needs none of this and works on a
 * fields controller of its own.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Models/ModelConnectionsFixture.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalBuiltinModelSettingsSection.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

// The built-in engine's settings section over the real selection and connection store:
// what it loads, what a save leaves in the store and under the fields, "Use defaults",
// a save from elsewhere replacing the draft, and the thinking choice against the
// model's support.

namespace tessal::test {
namespace {

// Building is left to make instead of SetUp, so that a test can first put a file of its own in the
// folder.
class BuiltinSettingsSection : public ::testing::Test, public ModelsFixture {
public:
    // The models' sub-models over the connection file in this test's folder, and the
    // section as the connection operations make it.
    void make() {
        models = std::make_unique<ModelConnectionsFixture<>>("tests.tessal.builtin", folder / "model-connections.json");
        // The section is made without a parent, so this pointer is its only owner. It is declared
        // after the models and therefore destroyed before them.
        owned.reset(models->connections->makeBuiltinSettingsSection(nullptr));
        section_ = static_cast<TessalBuiltinModelSettingsSection*>(owned.get());
    }
    TessalModelSelectionModel& selection() { return *models->selection; }
    TessalModelSettingsFieldsController& fields() { return *section_->fields(); }
    // Sets all four fields each time, so an argument left out empties its field and nothing is
    // carried over from an earlier row.
    void type(const char* context, const char* output, const char* temperature = "", const char* topP = "") {
        fields().setContextTokens(context);
        fields().setMaxOutputTokens(output);
        fields().setTemperature(temperature);
        fields().setTopP(topP);
    }

    std::unique_ptr<ModelConnectionsFixture<>> models;
    std::unique_ptr<QObject> owned;
    // Points into the object held by owned and is null until make has run.
    TessalBuiltinModelSettingsSection* section_ = nullptr;
};

TEST_F(BuiltinSettingsSection, ApplyShowsTheFirstFaultOrSaves) {
    make();
    // Text that is no number is reported before a number out of range: 4,096 with a comma is not
    // read as a number, while 1000 is read and then found below 2,048. An output of 4096 in a
    // context of 4096 fails because it must be strictly smaller.
    const struct {
        const char* context;
        const char* output;
        const char* temperature;
        const char* message;
    } rows[] = {
        {"4,096", "", "", "Context tokens must be a whole number."},
        {"4096", "", "0,7", "Temperature must be a number, such as 0.7."},
        {"4096", "", "inf", "Temperature must be a number, such as 0.7."},
        {"1000", "", "", "Context must be between 2,048 and 131,072 tokens."},
        {"4096", "4096", "", "Maximum output must be smaller than the context window."},
        {" 8192 ", "1024", "0.7", ""},
    };
    // The rows share one section, so the last row also shows that a good save clears the error of
    // the row before it.
    for (const auto& row : rows) {
        type(row.context, row.output, row.temperature);
        section_->apply();
        EXPECT_EQ(section_->error().toStdString(), row.message) << row.context << " " << row.temperature;
        if (*row.message) EXPECT_EQ(fields().contextTokens(), row.context) << "the draft stays";
    }
    // The spaces around 8192 are dropped on saving, which is why the field afterwards holds the
    // plain number.
    EXPECT_EQ(selection().builtinModelSettings().contextTokens, 8192);
    EXPECT_EQ(selection().builtinModelSettings().temperature, 0.7);
    EXPECT_EQ(selection().connectionStatus().value_or(""), "Saved settings for models on this computer.");
    EXPECT_EQ(fields().contextTokens(), "8192") << "reloaded from the stored settings";
}

TEST_F(BuiltinSettingsSection, UseDefaultsEmptiesAndSavesAtOnce) {
    make();
    type("8192", "1024");
    section_->apply();
    ASSERT_TRUE(section_->error().isEmpty());
    section_->useDefaults();
    // No second apply is needed: the stored settings are already equal to a default-made value.
    EXPECT_EQ(selection().builtinModelSettings(), ModelSettings{});
    EXPECT_TRUE(fields().contextTokens().isEmpty());
    EXPECT_TRUE(fields().maxOutputTokens().isEmpty());
    EXPECT_TRUE(section_->error().isEmpty());
}

TEST_F(BuiltinSettingsSection, AStoreThatNeedsRecoveryKeepsTheStoredSettings) {
    // The broken file has to be there before make, which loads the connections.
    writeFile(folder / "model-connections.json", "{ not json");
    make();
    type("8192", "");
    section_->useDefaults();
    EXPECT_EQ(section_->error().toStdString(),
              "The saved model connections need recovery before changes can be saved. The original file has been "
              "preserved.");
    EXPECT_TRUE(fields().contextTokens().isEmpty()) << "the fields stay emptied";
    EXPECT_EQ(selection().builtinModelSettings(), ModelSettings{});
}

TEST_F(BuiltinSettingsSection, ASaveElsewhereReplacesUnsavedEdits) {
    make();
    type("4096", "");
    ModelSettings saved;
    saved.contextTokens = 16384;
    // Goes past the section on purpose. The typed 4096 was never applied, and the stored 16384
    // takes its place.
    models->connections->saveBuiltinModelSettings(saved);
    EXPECT_EQ(fields().contextTokens(), "16384");
    // A change of something else keeps the edits.
    fields().setMaxOutputTokens("100");
    selection().setConnectionStatus("other");
    EXPECT_EQ(fields().maxOutputTokens(), "100");
}

TEST_F(BuiltinSettingsSection, TheButtonsWaitWhileModelsCannotChange) {
    make();
    // The first refresh settles the state, so that the signals counted later come from the block
    // alone.
    models->manager->refresh();
    ASSERT_TRUE(section_->canApply());
    QSignalSpy changed(section_, &TessalBuiltinModelSettingsSection::changed);
    models->modelsHost.block(true);
    models->manager->refresh();
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(section_->canApply());
    type("8192", "");
    EXPECT_EQ(fields().contextTokens(), "8192") << "the fields stay editable";
}

TEST_F(BuiltinSettingsSection, TheThinkingChoiceFollowsTheSupport) {
    TessalModelSettingsFieldsController controller;
    TessalModelSettingsDraft draft;
    // A level is a finer choice than on or off, so it shows what happens when the support cannot
    // express it.
    draft.thinking = {TessalModelThinkingChoice::Kind::level, TessalModelThinkingLevel::high};
    controller.setDraft(draft);
    controller.setThinkingSupport(TessalModelThinkingSupport::unverified());
    EXPECT_EQ(controller.draft().thinking, draft.thinking) << "kept while not verified";
    EXPECT_EQ(controller.thinkingIndex(), 0) << "shown as Automatic";
    EXPECT_LE(controller.thinkingOptions().size(), 1);

    // With on and off as the only support, the stored level has no place and becomes automatic.
    controller.setThinkingSupport(TessalModelThinkingSupport::boolean());
    EXPECT_EQ(controller.draft().thinking.kind, TessalModelThinkingChoice::Kind::automatic);
    ASSERT_EQ(controller.thinkingOptions().size(), 3);
    // Index 0 is Automatic and index 1 is the enabled choice.
    controller.chooseThinking(1);
    EXPECT_EQ(controller.draft().thinking.kind, TessalModelThinkingChoice::Kind::enabled);
    // Losing the support also drops a choice that was valid a moment ago.
    controller.setThinkingSupport(TessalModelThinkingSupport::unsupported());
    EXPECT_EQ(controller.draft().thinking.kind, TessalModelThinkingChoice::Kind::automatic);
    EXPECT_LE(controller.thinkingOptions().size(), 1);
}

}  // namespace
}  // namespace tessal::test
