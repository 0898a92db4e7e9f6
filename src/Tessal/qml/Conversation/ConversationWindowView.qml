import QtQuick
import Tessal

// The content of a conversation window: its name only, until the conversation view exists.
PlaceholderPage {
    required property string conversationID

    text: Texts.get("browserConversation", "Conversation")
}
