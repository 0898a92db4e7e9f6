/*
 * Applies each change of a response to the message in the chat list, then tells the views which
 * kind of change it was. Every edit looks the message up again by its two IDs, and an ID pair that
 * finds nothing ends the call with no notice to the views. The edit comes before the notice, so a
 * view that reads the message at once sees the new state.
 */
#include "TessalApp/Basics/TessalResponseWriter.h"

#include "Platform/Date.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalMessageViews.h"

namespace tessal {

using Change = TessalMessageViews::Change;

TessalResponseWriter::TessalResponseWriter(Collaborators collaborators) : with_(collaborators) {}

void TessalResponseWriter::append(std::string_view token, const Uuid& conversationID, const Uuid& messageID) {
    auto* found = with_.chats->editMessage(conversationID, messageID);
    if (!found) return;
    // Must be read before the append below, which makes the content non-empty. For "Hel" then
    // "lo", the first call records the status line and reports firstText, the second reports text.
    // Without an activity log even the first piece reports text.
    const bool firstPiece = found->content.empty() && found->activity;
    if (firstPiece)
        found->activity->record(TessalAppText::string("statusWritingResponse", "Writing the response"), std::nullopt,
                                ResponseActivity::Entry::Kind::status, Date::now());
    found->content.append(token);
    with_.views->messageChanged(conversationID, messageID, firstPiece ? Change::firstText : Change::text);
}

void TessalResponseWriter::appendText(std::string_view token, const Uuid& conversationID, const Uuid& messageID) {
    auto* found = with_.chats->editMessage(conversationID, messageID);
    if (!found) return;
    found->content.append(token);
    with_.views->messageChanged(conversationID, messageID, Change::text);
}

void TessalResponseWriter::update(const Uuid& conversationID, const Uuid& messageID, const std::string& content) {
    auto* found = with_.chats->editMessage(conversationID, messageID);
    if (!found) return;
    found->content = content;
    messageChanged(conversationID, messageID);
}

void TessalResponseWriter::recordActivity(const std::string& title, const std::optional<std::string>& detail,
                                          const Uuid& conversationID, const Uuid& messageID) {
    auto* found = with_.chats->editMessage(conversationID, messageID);
    if (!found) return;
    if (found->activity) {
        found->activity->record(title, detail, ResponseActivity::Entry::Kind::status, Date::now());
        with_.views->messageChanged(conversationID, messageID, Change::activity);
    }
    // Outside the check for a log, so a message without one still leads to a save request, though
    // no view is told.
    with_.chats->requestSave();
}

void TessalResponseWriter::finish(ResponseActivity::State state, const std::string& title,
                                  const std::optional<std::string>& detail, const Uuid& conversationID,
                                  const Uuid& messageID) {
    auto* found = with_.chats->editMessage(conversationID, messageID);
    if (!found || !found->activity) return;
    // The closing line is recorded before the log is finished, so it is already there when the
    // state changes. The views then get one whole change for both steps.
    found->activity->record(title, detail, ResponseActivity::Entry::Kind::status, Date::now());
    found->activity->finish(state, Date::now());
    messageChanged(conversationID, messageID);
}

void TessalResponseWriter::messageChanged(const Uuid& conversationID, const Uuid& messageID) {
    with_.views->messageChanged(conversationID, messageID, Change::whole);
}

}  // namespace tessal
