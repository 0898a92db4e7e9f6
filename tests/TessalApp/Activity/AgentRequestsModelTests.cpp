#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

// The agent's approvals and questions over two chats with a selection, a status line and
// a stand-in of the application with a scheduled run that may ask.

namespace tessal::test {
namespace {

class FakeHost : public TessalAgentRequestsHost {
public:
    TessalScheduledRunState runningScheduled;
    std::optional<ScheduledRun> scheduled;
    int hiddenSchedules = 0;
    std::optional<std::string> fallbackPath;

    std::optional<ScheduledRun> reviewableScheduledRun() const override { return scheduled; }
    void hideScheduledTasks() override { ++hiddenSchedules; }
    std::optional<std::string> fallbackWorkspacePath() const override { return fallbackPath; }
};

class AgentRequestsModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        for (const char* title : {"Chat A", "Chat B"}) {
            Conversation chat;
            chat.id = Uuid::random();
            chat.title = title;
            chat.messages.emplace_back(Uuid::random(), "user", "Do it");
            chat.messages.emplace_back(Uuid::random(), "assistant", "");
            chats.items().push_back(std::move(chat));
        }
        chats.setSelectedID(chats.items()[0].id);
        chats.setSaves({{}, {}, [this] {
                            ++saves;
                            return true;
                        }});
        QObject::connect(&chats, &TessalChatList::chatChanged, &chats, [this] { ++changes; });
    }
    void TearDown() override {
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }

    // Chat A's reply runs in the foreground.
    TessalResponseIdentity beginInA() {
        const TessalResponseIdentity identity{Uuid::random(), chats.items()[0].id, chats.items()[0].messages.back().id};
        run->begin(identity, std::nullopt);
        return identity;
    }

    struct Asked {
        std::shared_ptr<OneShotGate<bool>> gate = std::make_shared<OneShotGate<bool>>();
        std::stop_source run;
        CommandApproval approval{"make test", "Review this project command before it runs.",
                                 TessalDevelopmentApprovalAction::command};
        std::optional<bool> answer() const { return gate->isResolved() ? std::optional(gate->wait({})) : std::nullopt; }
    };
    std::shared_ptr<Asked> ask(const Uuid& generation, std::optional<CommandApproval> approval = std::nullopt) {
        auto asked = std::make_shared<Asked>();
        if (approval) asked->approval = *approval;
        model.reviewDevelopmentCommand(asked->approval, generation, asked->run.get_token(),
                                       OneShotReply<bool>(asked->gate));
        executor->runUntilIdle();
        return asked;
    }

    struct AskedQuestions {
        std::shared_ptr<OneShotGate<TessalUserInputResponse>> gate =
            std::make_shared<OneShotGate<TessalUserInputResponse>>();
        bool refused() const {
            if (!gate->isResolved()) return false;
            try {
                gate->wait({});
            } catch (const CancellationError&) {
                return true;
            }
            return false;
        }
    };

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    std::shared_ptr<TessalAgentRequestsModel::Interactions> interactions =
        TessalAgentRequestsModel::Interactions::create(executor, UserDefaults::inMemory(),
                                                       std::make_shared<ManualClock>(Date::fromReferenceSeconds(100)));
    FakeHost host;
    TessalChatList chats;
    TessalQuitState quitState;
    TessalStatusLines statusLines;
    int changes = 0;
    int saves = 0;
    TessalAgentRequestsModel model{
        host, {executor, run, interactions, &chats, &quitState, &statusLines, &host.runningScheduled}};
};

TEST_F(AgentRequestsModel, AnApprovalIsShownAndAnsweredOnlyOverTheChatThatAsks) {
    const auto identity = beginInA();
    auto asked = ask(identity.generationID);
    ASSERT_TRUE(model.selectedCommandApproval());
    const auto view = model.commandApprovalView();
    EXPECT_EQ(view.value("id").toString().toStdString(), asked->approval.id.text());
    EXPECT_EQ(view.value("command").toString(), "make test");
    EXPECT_EQ(view.value("action").toString(), "command");
    EXPECT_EQ(view.value("conversationTitle").toString(), "Chat A");
    EXPECT_EQ(model.commandApprovalOwner(),
              (TessalNotificationResponseID{identity.conversationID, identity.messageID}));
    EXPECT_FALSE(model.canManageMCPConnections()) << "a reply runs";

    // Another chat selected: hidden, and the foreground reply may not use the attention.
    chats.setSelectedID(chats.items()[1].id);
    EXPECT_FALSE(model.ownsInteractiveWorkResponse(identity));
    EXPECT_TRUE(model.commandApprovalView().isEmpty());
    model.respondToCommandApproval(true, QString());
    EXPECT_FALSE(asked->answer()) << "an allow without an identifier needs the approval on screen";
    chats.setSelectedID(chats.items()[0].id);
    model.respondToCommandApproval(true, QString::fromStdString(Uuid::random().text()));
    EXPECT_FALSE(asked->answer()) << "a stale identifier";
    model.respondToCommandApproval(true, QString("not an id"));
    EXPECT_FALSE(asked->answer());
    model.respondToCommandApproval(true, QString::fromStdString(asked->approval.id.text()));
    EXPECT_EQ(asked->answer(), std::optional(true));
    EXPECT_TRUE(model.commandApprovalView().isEmpty());

    // Lost ownership turns an allow into a decline; another generation is declined at once.
    auto waiting = ask(identity.generationID);
    EXPECT_EQ(ask(Uuid::random())->answer(), std::optional(false));
    EXPECT_FALSE(waiting->answer());
    chats.setSelectedID(chats.items()[1].id);
    model.respondToCommandApproval(true, std::optional(waiting->approval.id));
    EXPECT_EQ(waiting->answer(), std::optional(false));
}

TEST_F(AgentRequestsModel, TheAlertNamesTheAskingChatsProjectElseTheHostsElseNone) {
    const auto identity = beginInA();
    auto asked = ask(identity.generationID);
    const auto details = [&] { return model.commandApprovalAlert().value("details").toString().toStdString(); };
    const auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(endsWith(details(), "Project: No project")) << details();
    host.fallbackPath = "/home/me/open";
    EXPECT_TRUE(endsWith(details(), "Project: /home/me/open")) << details();
    chats.items()[0].workspacePath = "/home/me/demo";
    EXPECT_TRUE(endsWith(details(), "Project: /home/me/demo")) << details();
    EXPECT_EQ(model.commandApprovalAlert().value("id").toString().toStdString(), asked->approval.id.text());
    EXPECT_EQ(model.commandApprovalAlert().value("destructive").toBool(), false);
    chats.setSelectedID(chats.items()[1].id);
    EXPECT_TRUE(model.commandApprovalAlert().isEmpty()) << "not on screen";
}

// A review open while the language changes reads as one opened in the new language: its
// title, its confirmation, and the details with the run's reason, made in whichever language
// the run made it.
TEST_F(AgentRequestsModel, AnOpenReviewFollowsAChangeOfLanguage) {
    using Action = TessalDevelopmentApprovalAction;
    struct Row {
        Action action;
        std::string reason;
        std::string title;
        std::string confirm;
        std::string detailsStart;
    };
    const Row rows[] = {
        {Action::command, "Review this project command before it runs.", "Yerel komutu inceleyin", "Komutu çalıştır",
         "make test\n\nBu proje komutunu çalıştırılmadan önce inceleyin.\n\nProje: "},
        {Action::command,
         "Перевірте цю локальну команду, перш ніж запускати її. Код проєкту може змінити файли у вибраному проєкті.",
         "Yerel komutu inceleyin", "Komutu çalıştır",
         "make test\n\nBu yerel komutu çalıştırmadan önce inceleyin. Projenin kodu, seçilen projenin içindeki "
         "dosyaları değiştirebilir.\n\nProje: "},
        {Action::command, "Runs a script from the network.", "Yerel komutu inceleyin", "Komutu çalıştır",
         "make test\n\nRuns a script from the network.\n\nProje: "},
        {Action::createFolder, "", "Klasör erişimine izin verilsin mi?", "İzin ver", ""},
        {Action::trashProjectItem, "", "Bu öğe Çöp Kutusu’na taşınsın mı?", "Çöp Kutusu’na taşı", ""},
        {Action::moveProjectItem, "", "Bu öğe taşınsın mı?", "Taşı", ""},
    };
    const auto identity = beginInA();
    QSignalSpy changes(&model, &TessalAgentRequestsModel::commandApprovalAlertChanged);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title + " / " + row.reason);
        UserDefaults::setStandard(nullptr);
        TessalLanguageChanges::instance().announce();
        auto asked = ask(identity.generationID, CommandApproval("make test", row.reason, row.action));
        const QVariantMap english = model.announcedCommandApprovalAlert();
        ASSERT_FALSE(english.isEmpty());
        changes.clear();

        auto turkish = UserDefaults::inMemory();
        turkish->setString("TessalLanguage", "tr");
        UserDefaults::setStandard(turkish);
        TessalLanguageChanges::instance().announce();
        EXPECT_EQ(changes.count(), 1);
        const QVariantMap shown = model.announcedCommandApprovalAlert();
        EXPECT_EQ(shown, model.commandApprovalAlert()) << "as a fresh open shows it";
        EXPECT_EQ(shown.value("id"), english.value("id"));
        EXPECT_EQ(shown.value("title").toString().toStdString(), row.title);
        EXPECT_EQ(shown.value("confirm").toString().toStdString(), row.confirm);
        const std::string details = shown.value("details").toString().toStdString();
        EXPECT_NE(details, english.value("details").toString().toStdString());
        EXPECT_TRUE(details.starts_with(row.detailsStart)) << details;
        model.respondToCommandApproval(false, QString::fromStdString(asked->approval.id.text()));
        EXPECT_EQ(asked->answer(), std::optional(false));
    }
    UserDefaults::setStandard(nullptr);
    TessalLanguageChanges::instance().announce();
}

TEST_F(AgentRequestsModel, QuittingTheRunsTokenAndTheEndOfTheReplyDeclineApprovals) {
    const auto identity = beginInA();
    auto cancelled = ask(identity.generationID);
    cancelled->run.request_stop();
    executor->runUntilIdle();
    EXPECT_EQ(cancelled->answer(), std::optional(false));

    auto ended = ask(identity.generationID);
    model.dismissCommandApproval(Uuid::random());
    EXPECT_FALSE(ended->answer()) << "another generation";
    model.dismissCommandApproval(identity.generationID);
    EXPECT_EQ(ended->answer(), std::optional(false));

    quitState.beginQuit();
    EXPECT_EQ(ask(identity.generationID)->answer(), std::optional(false));
    EXPECT_FALSE(model.canManageMCPConnections());
    run->complete(identity.generationID);
    EXPECT_FALSE(model.canManageMCPConnections()) << "quitting";
    // The same model state without the quit.
    TessalQuitState staying;
    TessalAgentRequestsModel notQuitting{host, {executor, run, interactions, &chats, &staying, &statusLines}};
    EXPECT_TRUE(notQuitting.canManageMCPConnections());
}

TEST_F(AgentRequestsModel, TheScheduledRunsApprovalPointsToItsOutputChatAndClosesTheSchedules) {
    const Uuid generation = Uuid::random();
    EXPECT_EQ(ask(generation)->answer(), std::optional(false)) << "no scheduled run";
    host.runningScheduled.setRunning(true);
    host.scheduled = TessalAgentRequestsHost::ScheduledRun{generation, chats.items()[1].id};
    auto asked = ask(generation);
    EXPECT_FALSE(asked->answer());
    EXPECT_EQ(host.hiddenSchedules, 1);
    ASSERT_TRUE(model.selectedCommandApproval()) << "shown over any chat";
    EXPECT_EQ(model.selectedCommandApprovalConversationTitle(), std::optional<std::string>("Chat B"));
    // The approval's view follows the run's end and start itself.
    const QVariantMap shown = model.announcedCommandApprovalAlert();
    host.runningScheduled.setRunning(false);
    EXPECT_EQ(model.announcedCommandApprovalAlert(), model.commandApprovalAlert());
    EXPECT_NE(model.announcedCommandApprovalAlert(), shown);
    host.runningScheduled.setRunning(true);
    EXPECT_EQ(model.announcedCommandApprovalAlert(), shown);
    EXPECT_EQ(model.commandApprovalOwner(),
              (TessalNotificationResponseID{chats.items()[1].id, chats.items()[1].messages.back().id}));
    model.respondToCommandApproval(false, std::optional(asked->approval.id));
    EXPECT_EQ(asked->answer(), std::optional(false));
}

TEST_F(AgentRequestsModel, AnsweredQuestionsGoIntoTheTranscriptBeforeTheReply) {
    const auto identity = beginInA();
    AskedQuestions asked;
    const TessalUserInputRequest request(
        Uuid::random(), {TessalUserInputQuestion("q1", "Which file?", {{"notes.md", "The notes"}, {"todo.md", ""}}),
                         TessalUserInputQuestion("q2", "Why?")});
    OneShotReply<TessalUserInputResponse> reply(asked.gate);
    model.requestDevelopmentUserInput(request, identity.generationID, reply.withdrawn(), reply);
    executor->runUntilIdle();
    ASSERT_TRUE(model.selectedUserInputRequest());
    EXPECT_EQ(statusLines.status(), std::optional<std::string>("Waiting for your answer"));
    const auto view = model.userInputRequestView();
    ASSERT_EQ(view.value("questions").toList().size(), 2);
    EXPECT_EQ(view.value("questions").toList().front().toMap().value("options").toList().size(), 2);

    const auto answer = [](const char* id, const char* value) {
        return QVariant(QVariantMap{{"questionID", id}, {"value", value}});
    };
    const QString id = QString::fromStdString(request.id.text());
    model.respondToUserInput(QString::fromStdString(Uuid::random().text()),
                             {answer("q1", "todo.md"), answer("q2", "tidy")});
    model.respondToUserInput(id, {answer("q1", "todo.md")});
    EXPECT_FALSE(asked.gate->isResolved()) << "a wrong id and a missing answer leave it waiting";
    chats.setSelectedID(chats.items()[1].id);
    EXPECT_TRUE(model.userInputRequestView().isEmpty()) << "hidden in another chat";
    model.respondToUserInput(id, {answer("q1", "todo.md"), answer("q2", "tidy")});
    EXPECT_FALSE(asked.gate->isResolved()) << "not on screen";
    chats.setSelectedID(chats.items()[0].id);

    model.respondToUserInput(id, {answer("q1", "todo.md"), answer("q2", "tidy")});
    ASSERT_TRUE(asked.gate->isResolved());
    EXPECT_EQ(asked.gate->wait({}).answers.back().value, "tidy");
    EXPECT_FALSE(statusLines.status());
    const auto& messages = chats.items()[0].messages;
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].content, "Which file?\n- notes.md: The notes\n- todo.md\n\nWhy?");
    EXPECT_EQ(messages[2].content, "Which file?\ntodo.md\n\nWhy?\ntidy");
    EXPECT_EQ(messages[1].parentResponseID, identity.messageID);
    EXPECT_EQ(messages.back().id, identity.messageID);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(saves, 1);
}

TEST_F(AgentRequestsModel, QuestionsAreWithdrawnByTheirGenerationAndRefusedWithoutAnOwner) {
    AskedQuestions unowned;
    OneShotReply<TessalUserInputResponse> first(unowned.gate);
    model.requestDevelopmentUserInput(TessalUserInputRequest(Uuid::random(), {TessalUserInputQuestion("q", "?")}),
                                      Uuid::random(), first.withdrawn(), first);
    executor->runUntilIdle();
    EXPECT_TRUE(unowned.refused());

    const auto identity = beginInA();
    AskedQuestions waiting;
    OneShotReply<TessalUserInputResponse> second(waiting.gate);
    model.requestDevelopmentUserInput(TessalUserInputRequest(Uuid::random(), {TessalUserInputQuestion("q", "?")}),
                                      identity.generationID, second.withdrawn(), second);
    executor->runUntilIdle();
    ASSERT_TRUE(model.selectedUserInputRequest());
    model.cancelPendingUserInput(std::optional(Uuid::random()));
    EXPECT_FALSE(waiting.gate->isResolved());
    model.cancelPendingUserInput(std::optional(identity.generationID));
    EXPECT_TRUE(waiting.refused());
    EXPECT_FALSE(model.selectedUserInputRequest());
}

// The announced approval follows its inputs among the model's own collaborators, with no
// application around it: an approval that is asked shows at once, and each change below
// takes it off the screen.
TEST_F(AgentRequestsModel, TheAnnouncedApprovalFollowsEachInputByItself) {
    struct Row {
        const char* name;
        std::function<void(AgentRequestsModel&)> change;
    };
    const std::vector<Row> rows = {
        {"another chat selected", [](auto& test) { test.chats.setSelectedID(test.chats.items()[1].id); }},
        {"no chat selected", [](auto& test) { test.chats.setSelectedID(std::nullopt); }},
        {"the reply ends", [](auto& test) { test.run->complete(test.run->activeResponse()->generationID); }},
        {"the quit", [](auto& test) { test.quitState.beginQuit(); }},
    };
    struct Fresh : AgentRequestsModel {
        void TestBody() override {}
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh test;
        test.SetUp();
        QSignalSpy shown(&test.model, &TessalAgentRequestsModel::commandApprovalChanged);
        ASSERT_TRUE(test.model.announcedCommandApproval().isEmpty());
        auto asked = test.ask(test.beginInA().generationID);
        EXPECT_EQ(shown.size(), 1) << "an interactions event";
        EXPECT_EQ(test.model.announcedCommandApproval().value("command").toString(), "make test");
        row.change(test);
        EXPECT_EQ(shown.size(), 2);
        EXPECT_TRUE(test.model.announcedCommandApproval().isEmpty());
        test.TearDown();
    }
}

}  // namespace
}  // namespace tessal::test
