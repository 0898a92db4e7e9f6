/*
 * Checks that a text a feature keeps by its key is read anew when the language changes, while a
 * sentence that came from outside stays as it is. Each table row puts one feature into a state
 * with a known text and hands back a Shown: the object, a way to read its text and the signal to
 * watch. The loop reads the English text, switches the stored language, announces the change once
 * and compares the text with the table's Turkish entry. Both tests share the process-wide standard
 * defaults and the language announcer, so they install defaults of their own and remove them at
 * the end.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <fstream>
#include <functional>
#include <memory>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Attachments/TessalScreenshotPickerState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalChromeConnectionModel.h"
#include "TessalApp/Integrations/TessalPluginsPresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Notifications/TessalNotificationsModel.h"
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Voice/VoiceTestDoubles.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// One feature's kept text, put on screen: how it reads now and the object that says so.
struct Shown {
    // Held as a plain QObject so that features of different classes fit one table and a signal spy
    // can watch them.
    std::shared_ptr<QObject> owner;
    std::function<std::string()> read;
    // The text form made by SIGNAL(), which lets signals of unrelated classes share one field. Qt
    // looks it up by its signature at run time, so a renamed signal shows up when the test runs
    // and not when it is compiled.
    const char* signal;
};

// Each feature's error or status, set from the tables, reads in the new language after the
// one announcement of a language change, and the feature tells its views to read it again.
TEST(LanguageChanges, KeptTextsOfEachFeatureFollowASwitchToTurkish) {
    ensureQtApplication();
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    // Installed before a feature is built: the text lookup in the loop is given no defaults, so it
    // has to find the language through the standard ones.
    UserDefaults::setStandard(defaults);
    TemporaryDirectory folder;
    const auto executor = std::make_shared<ManualExecutor>();

    struct Row {
        const char* feature;
        // Called inside the loop and not while the table is built, so the feature takes its text
        // after the language was set back to English.
        std::function<Shown()> show;
        const char* key;
        // Serves twice: as the text expected before the switch and as the fallback given to the
        // lookup after it.
        const char* english;
    };
    const Row rows[] = {
        {"voice error",
         [&] {
             auto voice = std::make_shared<TessalVoiceModel>(TessalVoiceModel::Collaborators{
                 std::make_shared<FakeSpeechService>(), defaults, std::make_shared<ManualSleeper>()});
             voice->start(false);  // no conversation to talk to
             return Shown{voice, [voice] { return voice->errorText().toStdString(); }, SIGNAL(errorMessageChanged())};
         },
         "voiceBusy", "Finish or stop the current task before starting voice input."},
        {"schedules error",
         [&] {
             auto tasks = std::make_shared<TessalScheduledTasksModel>(
                 TessalScheduledTaskStore(folder / "scheduled-tasks.json"), nullptr);
             tasks->runNow(Uuid::random());  // nothing may run a task
             return Shown{tasks, [tasks] { return tasks->errorMessageText().toStdString(); }, SIGNAL(changed())};
         },
         "schedulerBusy", "A task is already running. Try again when it finishes."},
        {"schedule editor error",
         [&] {
             // The save callback would accept whatever it is given, so the error comes from the
             // editor's own check of the missing title.
             auto editor = std::make_shared<TessalScheduledTaskEditor>(
                 std::nullopt, std::nullopt,
                 TessalScheduledTaskContext(
                     std::nullopt, TessalScheduledTaskMode::chat,
                     TessalScheduledModelSelection(std::nullopt, "qwen3", false, AgentEffort::automatic), std::nullopt),
                 [](const TessalScheduledTask&) { return true; }, nullptr);
             editor->save();  // no title
             return Shown{editor, [editor] { return editor->error().toStdString(); }, SIGNAL(changed())};
         },
         "invalidTitle", "Enter a title of up to 160 characters for this schedule."},
        {"MCP connections error",
         [&] {
             // The stream is a temporary that closes at the end of the statement, so the broken
             // file is on disk before the model is built. No load call follows: the model reads
             // the store while it is constructed.
             std::ofstream(folder / "mcp-connections.json") << "{not json";
             MCPConnectionsModel::Dependencies dependencies;
             dependencies.store = MCPConnectionStore(folder / "mcp-connections.json");
             auto connections = std::make_shared<MCPConnectionsModel>(std::move(dependencies));
             return Shown{connections, [connections] { return connections->errorText().toStdString(); },
                          SIGNAL(errorChanged())};
         },
         "controlMcpUnreadable", "Saved MCP connections could not be read. The original file has been preserved."},
        {"plugins catalog error",
         [&] {
             auto plugins = std::make_shared<TessalPluginsPresentation>();
             plugins->addCodexCatalog(std::nullopt);  // no helper script
             return Shown{plugins, [plugins] { return plugins->catalogErrorText().toStdString(); },
                          SIGNAL(catalogErrorChanged())};
         },
         "pluginsCodexUnavailable",
         "The Codex catalog helper or a trusted python3 is missing. Reinstall Tessal with its helper scripts."},
        {"notifications storage error",
         [&] {
             std::ofstream(folder / "notification-reads.json") << "{broken";
             auto notifications = std::make_shared<TessalNotificationsModel>(
                 TessalNotificationReadStore(folder / "notification-reads.json"));
             notifications->reloadReadState();
             // A missing error reads as an empty text and fails the comparison with the English
             // sentence, instead of reading an empty optional.
             return Shown{notifications, [notifications] { return notifications->storageError().value_or(""); },
                          SIGNAL(changed())};
         },
         "notificationStorageError",
         "Could not save or load notification read status. Your previous status was preserved."},
        {"Chrome connection status",
         [&] {
             auto chrome = std::make_shared<TessalChromeConnectionModel>();
             // Ports that do nothing are enough here, since the text under test is the status that
             // install() leaves behind.
             chrome->setPorts([] { return std::size_t{0}; }, [](const std::string&) {}, executor);
             chrome->install();
             return Shown{chrome, [chrome] { return chrome->message().toStdString(); }, SIGNAL(changed())};
         },
         "chromeInstalled", "Connection enabled. In Chrome, open the Tessal extension and choose Connect this tab."},
        {"window picker error",
         [&] {
             auto picker = std::make_shared<TessalScreenshotPickerState>(nullptr, executor);
             picker->captureSelection();  // nothing chosen
             return Shown{picker, [picker] { return picker->errorMessage().value_or(""); }, SIGNAL(changed())};
         },
         "screenshotSelectionRequired", "Choose a window or display."},
        {"connection status",
         [&] {
             auto selection = std::make_shared<TessalModelSelectionModel>();
             // The status is handed over as a key with its English text, not as a finished
             // sentence, which is what makes a later lookup in another language possible.
             selection->setConnectionStatus(
                 TessalShownText::key("statusLocalSettingsSaved", "Saved settings for models on this computer."));
             return Shown{selection, [selection] { return selection->connectionStatusText().toStdString(); },
                          SIGNAL(changed())};
         },
         "statusLocalSettingsSaved", "Saved settings for models on this computer."},
        {"connection error",
         [&] {
             auto selection = std::make_shared<TessalModelSelectionModel>();
             selection->setConnectionError(TessalShownText::key(
                 "statusImportBusy",
                 "Select On this computer and finish the current task or download before importing a model."));
             return Shown{selection, [selection] { return selection->connectionErrorText().toStdString(); },
                          SIGNAL(changed())};
         },
         "statusImportBusy",
         "Select On this computer and finish the current task or download before importing a model."},
    };
    for (const Row& row : rows) {
        // The row before left the language at Turkish, so it goes back to English before the next
        // feature is built.
        defaults->setString("TessalLanguage", "en");
        const Shown shown = row.show();
        EXPECT_EQ(shown.read(), row.english) << row.feature;
        // Made after the text was set, so the signal raised by setting it does not count as an
        // answer to the language change.
        QSignalSpy told(shown.owner.get(), shown.signal);
        // The stored language changes before the announcement, because whoever answers the
        // announcement looks the text up again at that moment.
        defaults->setString("TessalLanguage", "tr");
        TessalLanguageChanges::instance().announce();
        const std::string turkish = TessalAppText::string(row.key, row.english);
        // A key without a Turkish entry would come back as its English fallback. The next check
        // would then pass even for a feature that ignored the switch, so the two texts must differ
        // first.
        EXPECT_NE(turkish, row.english) << row.feature << " has no Turkish text";
        EXPECT_EQ(shown.read(), turkish) << row.feature;
        EXPECT_GE(told.count(), 1) << row.feature << " did not tell its views";
    }
    // Takes away the in-memory defaults, which the last row left in Turkish, so that later tests
    // in this process do not read them.
    UserDefaults::setStandard(nullptr);
}

// A text set from outside (a server's sentence) reads as it came, in any language.
TEST(LanguageChanges, OutsideTextsStayAsTheyCame) {
    ensureQtApplication();
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    UserDefaults::setStandard(defaults);
    TessalModelSelectionModel selection;
    // A plain string carries no key, so there is nothing to look up again after the switch;
    // compare the keyed texts in the table above.
    selection.setConnectionError(std::string("The server said no."));
    defaults->setString("TessalLanguage", "tr");
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(selection.connectionError(), "The server said no.");
    UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tessal::test
