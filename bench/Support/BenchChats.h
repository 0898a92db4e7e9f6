// The chats that benchmarks save as the history their application model loads: a chat in Chat
// mode, updated now, and its questions with their replies, in the order they were asked.
#pragma once

#include <string>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal::bench {

// A chat titled `title` with no messages yet.
inline Conversation emptyChat(const std::string& title) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.mode = "Chat";
    chat.updatedAt = Date::now();
    return chat;
}

// `question` asked in `chat` and `reply` given to it.
inline void addExchange(Conversation& chat, const std::string& question, const std::string& reply) {
    chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::user, question));
    chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::assistant, reply));
}

// A chat titled `title` of one greeting and its answer.
inline Conversation greetingChat(const std::string& title) {
    Conversation chat = emptyChat(title);
    addExchange(chat, "Hello?", "Hello, how can I help?");
    return chat;
}

// A chat titled `title` of 1,000 messages: a third of the replies with a code block, five replies of 40 KB.
inline Conversation thousandMessageChat(const std::string& title) {
    Conversation chat = emptyChat(title);
    std::string big;
    for (int word = 0; big.size() < 40'000; ++word)
        big += "word" + std::to_string(word) + (word % 12 == 11 ? "\n" : " ");
    for (int reply = 0; reply < 500; ++reply) {
        std::string content;
        if (reply % 100 == 99)
            content = big;
        else if (reply % 3 == 0)
            content = "## Answer " + std::to_string(reply) + "\n\nHere is how:\n\n```cpp\nint main()\n{\n    return " +
                      std::to_string(reply) + ";\n}\n```\n\n- one\n- two";
        else
            content = "A plain answer with **bold**, `code` and a [link](https://example.org) for " +
                      std::to_string(reply) + ".";
        addExchange(chat, "Question " + std::to_string(reply) + ": how does this part work?", content);
    }
    return chat;
}

}  // namespace tessal::bench
