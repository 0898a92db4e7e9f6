/*
 * Checks the composer's signals in two ways. A table of small edits is run against fresh models,
 * with spies counting which signals fire, and the Qt meta-object is then asked which signal each
 * bound property names. The two belong together: a binding refreshes correctly when its property
 * names the right signal and the model emits that signal.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "Platform/UserDefaults.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Support/AppTestSupport.h"

// Each of the composer's values on its own signal: a view that shows the mode is not
// woken by a keystroke, and `changed` still follows every assignment.

namespace tessal::test {
namespace {

// One edit and the exact set of value signals it may cause. prepare can be empty; what it does
// happens before the spies are attached and is not counted.
struct SignalRow {
    const char* name;
    std::function<void(TessalComposerModel&)> prepare;
    std::function<void(TessalComposerModel&)> change;
    std::set<std::string> announced;
};

TEST(ComposerModel, EachValueIsAnnouncedOnItsOwnSignalWhenItChanges) {
    ensureQtApplication();
    // Declared before the table because several rows hold a reference to it. Beginning its edit
    // over the draft "Mine" changes the draft and the editing state, but over the draft "Queued"
    // the text is equal already and just the editing state is announced.
    const TessalQueuedMessage queued{Uuid::random(), "Queued"};
    // The rows that announce nothing rest on a new model's values: agent mode and queueing
    // switched on. If those defaults change, the "same" rows become real changes and fail.
    const std::vector<SignalRow> rows = {
        {"a keystroke", {}, [](auto& composer) { composer.setDraft("H"); }, {"draft"}},
        {"the same draft again",
         [](auto& composer) { composer.setDraft("Hi"); },
         [](auto& composer) { composer.setDraft("Hi"); },
         {}},
        {"the mode", {}, [](auto& composer) { composer.setMode(ComposerMode::chat); }, {"mode"}},
        {"the same mode", {}, [](auto& composer) { composer.setMode(ComposerMode::agent); }, {}},
        {"a refused mode is put back",
         [](auto& composer) {
             // Refuses chat alone. The row still expects the mode signal, so that a control which
             // already moved to chat reads the value again.
             composer.isModeCompatible = [](ComposerMode mode) { return mode != ComposerMode::chat; };
         },
         [](auto& composer) { composer.setMode(ComposerMode::chat); },
         {"mode"}},
        {"the effort", {}, [](auto& composer) { composer.setEffort(AgentEffort::quick); }, {"effort"}},
        {"the queue choice", {}, [](auto& composer) { composer.setQueueMessages(false); }, {"queueMessages"}},
        {"the same queue choice", {}, [](auto& composer) { composer.setQueueMessages(true); }, {}},
        {"the steering ids", {}, [](auto& composer) { composer.setPendingSteeringIDs({Uuid::random()}); }, {}},
        {"a queued message's edit",
         [](auto& composer) { composer.setDraft("Mine"); },
         [&queued](auto& composer) { composer.beginQueuedMessageEdit(queued); },
         {"draft", "editing"}},
        {"the edit of the same text",
         [&queued](auto& composer) { composer.setDraft(queued.content); },
         [&queued](auto& composer) { composer.beginQueuedMessageEdit(queued); },
         {"editing"}},
        {"the end of an edit",
         [&queued](auto& composer) { composer.beginQueuedMessageEdit(queued); },
         [](auto& composer) { composer.cancelQueuedMessageEdit(); },
         {"draft", "editing"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new model with its own in-memory defaults for each row keeps a mode or draft set by
        // one row from leaking into the next.
        TessalComposerModel composer{UserDefaults::inMemory()};
        // Calling an empty std::function would throw, hence the test before the call.
        if (row.prepare) row.prepare(composer);
        QSignalSpy changed(&composer, &TessalComposerModel::changed);
        // Held through shared pointers because a QSignalSpy cannot be copied, while the map's
        // initializer list copies its entries.
        const std::map<std::string, std::shared_ptr<QSignalSpy>> spies = {
            {"draft", std::make_shared<QSignalSpy>(&composer, &TessalComposerModel::draftChanged)},
            {"mode", std::make_shared<QSignalSpy>(&composer, &TessalComposerModel::modeChanged)},
            {"effort", std::make_shared<QSignalSpy>(&composer, &TessalComposerModel::effortChanged)},
            {"queueMessages", std::make_shared<QSignalSpy>(&composer, &TessalComposerModel::queueMessagesChanged)},
            {"editing", std::make_shared<QSignalSpy>(&composer, &TessalComposerModel::editingQueuedMessageChanged)}};
        row.change(composer);
        // Also holds for rows with an empty set, such as the steering ids. It is a lower bound
        // because one step may assign several values, as beginning an edit does.
        EXPECT_GE(changed.size(), 1) << "the followers of the whole state hear every assignment";
        // Compares both ways: an expected signal that stays silent fails, and so does an extra
        // one.
        for (const auto& [name, spy] : spies) EXPECT_EQ(!spy->isEmpty(), row.announced.contains(name)) << name;
    }
}

// The properties the views bind name their own signals.
TEST(ComposerModel, TheViewsPropertiesNotifyOnTheirOwnSignals) {
    ensureQtApplication();
    TessalComposerModel composer{nullptr};
    const auto* meta = composer.metaObject();
    // The keys are compared as pointers, not as text, so this map is good for walking through but
    // not for looking a name up.
    const std::map<const char*, const char*> notifies = {{"draft", "draftChanged"},
                                                         {"mode", "modeChanged"},
                                                         {"effort", "effortChanged"},
                                                         {"queueMessages", "queueMessagesChanged"},
                                                         {"isEditingQueuedMessage", "editingQueuedMessageChanged"},
                                                         {"editingQueuedMessageID", "editingQueuedMessageChanged"}};
    for (const auto& [property, signal] : notifies) {
        // An unknown name gives the index -1 and with it an invalid property, which the assertion
        // below reports by name.
        const auto found = meta->property(meta->indexOfProperty(property));
        ASSERT_TRUE(found.isValid()) << property;
        EXPECT_EQ(QByteArray(found.notifySignal().name()), QByteArray(signal)) << property;
    }
}

}  // namespace
}  // namespace tessal::test
