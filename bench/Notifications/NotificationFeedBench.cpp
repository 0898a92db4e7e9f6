// The notification feed's build over saved chats that each hold one reply of 100 KB, as the
// feed is built again at each send and at each reply's end: 5, 10 and 20 such chats beside a
// chat of short replies that the sends go into. Each round adds a user message and a short
// reply to that chat and builds the feed twice (the send, the reply's end). Budget: well
// under the 16 ms of a frame. Run from a Release build:
//   build-release/bench/NotificationFeedBench [rounds]

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    for (const int longChats : {5, 10, 20}) {
        std::vector<Conversation> chats;
        for (int index = 0; index < longChats; ++index) {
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
        std::vector<double> builds;
        for (int round = 0; round < rounds; ++round) {
            auto& messages = chats.back().messages;
            messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "Question " + std::to_string(round)));
            messages.push_back(finishedReply("A short answer " + std::to_string(round)));
            notifications.commitResponses(chats);
            for (int build = 0; build < 2; ++build) {
                const auto start = SteadyTime::now();
                const auto groups = notifications.groups(chats, {}, {Date::now(), {}});
                builds.push_back(std::chrono::duration<double, std::milli>(SteadyTime::now() - start).count());
                if (groups.empty()) {
                    std::fprintf(stderr, "the feed is empty\n");
                    return 1;
                }
            }
        }
        std::sort(builds.begin(), builds.end());
        std::printf("%2d chats of a 100 KB reply: build median %.3f ms, p95 %.3f ms, max %.3f ms over %zu\n", longChats,
                    builds[builds.size() / 2], builds[builds.size() * 95 / 100], builds.back(), builds.size());
    }
    return 0;
}
