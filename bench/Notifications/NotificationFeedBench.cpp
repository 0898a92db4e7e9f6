// The notification feed's build over saved chats that each hold one reply of 100 KB, as the
// feed is built again at each send and at each reply's end: 5, 10 and 20 such chats beside a
// chat of short replies that the sends go into, and the 20 beside a chat of 1,000 messages
// (500 exchanges of 2 KB replies) as a day of use makes. Each round adds a user message and a short
// reply to that chat and builds the feed twice (the send, the reply's end): once reading
// every chat, and once as the application does, reading again only the chat that changed.
// Budget: well under the 16 ms of a frame. Run from a Release build:
//   build-release/bench/NotificationFeedBench [rounds]

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TessalApp/Notifications/TessalNotificationFeedModel.h"
#include "TessalApp/Notifications/TessalNotificationsModel.h"

namespace {

using namespace tessal;
using SteadyTime = std::chrono::steady_clock;

ChatMessage finishedReply(std::string text) {
    const Date started = Date::now();
    return ChatMessage(
        Uuid::random(), TessalChatMessageRole::assistant, std::move(text),
        ResponseActivity::stored(started, started, ResponseActivity::State::completed, {}, std::nullopt));
}

std::string longReply() {
    std::string text;
    while (text.size() < 100'000)
        text +=
            "A paragraph of a long answer, with **bold** words, `code` and a café or two, "
            "written as a model writes it.\n\n";
    return text;
}

// A chat of 1,000 messages: 500 questions, each answered in 2 KB.
Conversation dayOfQuestions() {
    Conversation day;
    day.id = Uuid::random();
    day.title = "A day of questions";
    for (int exchange = 0; exchange < 500; ++exchange) {
        day.messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "Next question"));
        day.messages.push_back(finishedReply(longReply().substr(0, 2'000)));
    }
    return day;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    for (const int longChats : {5, 10, 20, -20}) {
        std::vector<Conversation> chats;
        if (longChats < 0) {
            chats.push_back(dayOfQuestions());
        }
        for (int index = 0; index < std::abs(longChats); ++index) {
            Conversation chat;
            chat.id = Uuid::random();
            chat.title = "Long reply " + std::to_string(index);
            chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "Write it all out."));
            chat.messages.push_back(finishedReply(longReply()));
            chats.push_back(std::move(chat));
        }
        Conversation current;
        current.id = Uuid::random();
        current.title = "Where the sends go";
        chats.push_back(std::move(current));

        TessalNotificationsModel notifications;
        // What was read of each chat; only the chat the sends go into is read again.
        std::vector<TessalNotificationChatReplies> read;
        for (const auto& chat : chats) read.push_back(TessalNotificationChatReplies::of(chat));
        std::vector<const TessalNotificationChatReplies*> shown;
        for (const auto& chat : read) shown.push_back(&chat);
        std::vector<double> whole;
        std::vector<double> following;
        for (int round = 0; round < rounds; ++round) {
            auto& messages = chats.back().messages;
            messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "Question " + std::to_string(round)));
            messages.push_back(finishedReply("A short answer " + std::to_string(round)));
            notifications.commitResponses(chats);
            for (int build = 0; build < 2; ++build) {
                auto start = SteadyTime::now();
                const auto groups = notifications.groups(chats, {}, {Date::now(), {}});
                whole.push_back(std::chrono::duration<double, std::milli>(SteadyTime::now() - start).count());
                start = SteadyTime::now();
                read.back() = TessalNotificationChatReplies::of(chats.back());
                const auto followed = notifications.groups(shown, {}, {Date::now(), {}});
                following.push_back(std::chrono::duration<double, std::milli>(SteadyTime::now() - start).count());
                if (groups.empty() || followed.size() != groups.size()) {
                    std::fprintf(stderr, "the feed is empty or the two builds differ\n");
                    return 1;
                }
            }
        }
        for (auto* builds : {&whole, &following}) {
            std::sort(builds->begin(), builds->end());
            std::printf("%2d chats of a 100 KB reply%s, %s: build median %.3f ms, p95 %.3f ms, max %.3f ms over %zu\n",
                        std::abs(longChats), longChats < 0 ? " and one of 1,000 messages" : "",
                        builds == &whole ? "reading every chat" : "reading the changed chat",
                        (*builds)[builds->size() / 2], (*builds)[builds->size() * 95 / 100], builds->back(),
                        builds->size());
        }
    }
    // The panel's list over the last feed: its rows built again at each rebuild.
    {
        std::vector<Conversation> chats;
        chats.push_back(dayOfQuestions());
        TessalNotificationsModel notifications;
        notifications.commitResponses(chats);
        const auto groups = notifications.groups(chats, {}, {Date::now(), {}});
        TessalNotificationFeedModel::Sources sources;
        sources.groups = [&groups](Date) { return groups; };
        TessalNotificationFeedModel feed(std::move(sources));
        std::vector<double> rebuilds;
        for (int round = 0; round < rounds; ++round) {
            const auto start = SteadyTime::now();
            feed.rebuild();
            rebuilds.push_back(std::chrono::duration<double, std::milli>(SteadyTime::now() - start).count());
        }
        std::sort(rebuilds.begin(), rebuilds.end());
        std::printf("the panel's list of %d rows: rebuild median %.3f ms, p95 %.3f ms, max %.3f ms over %zu\n",
                    feed.rowCount(), rebuilds[rebuilds.size() / 2], rebuilds[rebuilds.size() * 95 / 100],
                    rebuilds.back(), rebuilds.size());
    }
    return 0;
}
