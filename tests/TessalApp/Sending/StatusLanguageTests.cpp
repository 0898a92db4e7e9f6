/*
 * Checks that a status or error line already on show is made anew when the app's language changes
 * while it runs. A fixture builds an app model on a manually driven executor and points it at a
 * scripted Ollama engine. One table-driven test brings up each kind of line in a starting
 * language, switches languages live, and compares what is shown with a fresh lookup of the text.
 * The language lives in process-wide defaults, so a switch swaps those defaults and then announces
 * the change.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <string>

#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Handoff/TessalHandoffModel.h"
#include "TessalApp/SideChats/TessalSideChatsModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Builds one newline-ended JSON object of a streamed chat reply. The content is pasted in
// unescaped, so it must hold no quotes or backslashes. replyPiece("", true) gives an empty content
// with "done":true, the piece that ends a reply.
std::string replyPiece(const std::string& content, bool done = false) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// What the window's line reads: the error when one stands, else the status.
std::string shownLine(TessalStatusLines& lines) {
    const QString error = lines.errorMessage();
    return (error.isEmpty() ? lines.statusMessage() : error).toStdString();
}

class StatusLanguage : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        useLanguage("en");
        // The model name listed here matches the one makeModel() selects and replyPiece() reports.
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    }
    void TearDown() override {
        engine.release();
        // The model is null when a test ends before makeModel(). Otherwise its work is stopped and
        // the executor drained before it is destroyed, and the engine is stopped only after that.
        if (model) {
            stopModelWork(*model, *executor);
            executor->runUntilIdle();
            model.reset();
        }
        engine.stop();
        UserDefaults::setStandard(nullptr);
    }

    // Installs a whole new in-memory store, so nothing else kept in the defaults survives a
    // switch. The announcement comes last, so that listeners who look up the language find the new
    // one.
    void useLanguage(const std::string& language) {
        auto defaults = UserDefaults::inMemory();
        defaults->setString("TessalLanguage", language);
        UserDefaults::setStandard(defaults);
        TessalLanguageChanges::instance().announce();
    }

    // The engine is started before its base URL is read for the client. Call this before anything
    // that dereferences model.
    TracedAppModel& makeModel() {
        engine.start();
        model = std::make_unique<TracedAppModel>(folder.path(), trace, executor, sleeper);
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
        return *model;
    }

    // In a new chat each time: a chat's mode stays what its first message chose.
    void send(const std::string& mode, const std::string& text) {
        model->conversations()->newConversation();
        executor->runUntilIdle();
        model->conversations()->selectComposerMode(QString::fromStdString(mode));
        model->composer()->setDraft(text);
        model->sending()->send();
        // The first run ends as soon as generation does; the second drains work still queued, so
        // the closing status is in place when the caller reads it.
        executor->runUntil([this] { return !model->foregroundRun()->isGenerating(); });
        executor->runUntilIdle();
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    OllamaScriptedEngine engine;
    std::unique_ptr<TracedAppModel> model;
};

// Each kind of line the window shows, set while one language holds and read after a live
// switch to each other: it reads as the tables make it in the new language, outside words
// (a server's error body) kept as they came inside it.
TEST_F(StatusLanguage, EveryKindOfLineFollowsALiveSwitch) {
    const struct {
        const char* name;
        // Takes the fixture as an argument and captures nothing, so the table can be built before
        // the model exists.
        std::function<void(StatusLanguage&)> show;
        // The line as the tables make it in the language now set.
        std::function<std::string()> expected;
        // Text that must appear unchanged in every language. Null skips that check, as an empty
        // expected skips the comparison with the tables.
        const char* verbatim = nullptr;
    } rows[] = {
        {"a reply's end with where it ran",
         [](StatusLanguage& t) {
             t.engine.stream("/api/chat", {replyPiece("Hello"), replyPiece("", true)});
             t.send("Chat", "Hello there");
         },
         [] {
             // Both the sentence and the place put into it are looked up, so neither half may stay
             // in the old language. In English it reads "Reply ready · On this computer".
             return TessalAppText::bundle().format("statusReplyReady", "Reply ready · %@",
                                                   {TessalAppText::string("workspaceThisMac", "On this computer")});
         }},
        {"a plan's end",
         [](StatusLanguage& t) {
             t.engine.stream("/api/chat", {replyPiece("A plan"), replyPiece("", true)});
             t.send("Plan", "Plan the invoices");
         },
         [] { return TessalAppText::string("statusPlanReadyReadOnly", "Plan ready · Read-only"); }},
        {"a server's failure around its own words",
         [](StatusLanguage& t) {
             t.engine.answer("POST", "/api/chat", 500, R"({"error":"quota zyx exhausted"})");
             t.send("Chat", "Hello there");
         },
         nullptr, "quota zyx exhausted"},
        {"a side chat that cannot start", [](StatusLanguage& t) { t.model->sideChats()->newSideChat(Uuid::random()); },
         [] {
             return TessalAppText::string("headerSideChatUnavailable", "Connect a model before starting a side chat.");
         }},
        {"a hand-off refused while a draft waits",
         [](StatusLanguage& t) {
             t.model->composer()->setDraft("unsent");
             const auto source = t.model->selectedConversation()->id;
             t.model->handoff()->prepareChatHandoff(
                 {{source, std::nullopt, std::nullopt, false}, {}, "Add invoices", false});
         },
         [] {
             return TessalAppText::string(
                 "handoffBusy", "Finish active work and keep or clear drafts and queued messages before handing off.");
         }},
    };
    // One model serves all the passes: five rows from three starting languages, each switched to
    // the two others, make 30 switches.
    makeModel();
    executor->runUntilIdle();
    for (const char* first : {"en", "tr", "uk"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " from " + first);
            useLanguage(first);
            // shownLine() prefers an error, so one left by an earlier row would hide the status
            // the next row sets.
            model->statusLines()->dismissError();
            model->statusLines()->setStatus(std::nullopt);
            row.show(*this);
            const std::string before = shownLine(*model->statusLines());
            // Stops the whole test, since comparing translations of an empty line would prove
            // nothing.
            ASSERT_FALSE(before.empty());
            if (row.expected) EXPECT_EQ(before, row.expected());
            for (const char* next : {"en", "tr", "uk"}) {
                // Compares the text; two const char* values would be compared by address.
                if (std::string(next) == first) continue;
                SCOPED_TRACE(std::string("to ") + next);
                // Both spies are new for each switch and made just before it, so signals from
                // showing the line are not counted. Either signal will do, as a row may show an
                // error or a status.
                QSignalSpy errors(model->statusLines(), &TessalStatusLines::errorChanged);
                QSignalSpy statuses(model->statusLines(), &TessalStatusLines::statusChanged);
                // The language is not set back between switches: starting from "en" it goes to
                // "tr" and then straight to "uk", while before still holds the "en" line.
                useLanguage(next);
                EXPECT_GE(errors.count() + statuses.count(), 1) << "the view is told to read the line again";
                const std::string after = shownLine(*model->statusLines());
                EXPECT_NE(after, before);
                if (row.expected) EXPECT_EQ(after, row.expected());
                if (row.verbatim) EXPECT_NE(after.find(row.verbatim), std::string::npos) << after;
            }
            // After two switches the line must match the first exactly, which also shows that
            // outside words were neither lost nor wrapped twice.
            useLanguage(first);
            EXPECT_EQ(shownLine(*model->statusLines()), before) << "switching back reads as at first";
        }
    }
}

}  // namespace
}  // namespace tessal::test
