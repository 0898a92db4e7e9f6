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

}  // namespace tessal::bench
