import QtQuick
import Tessal

// The content of a conversation window; the conversation view of a later version.
PlaceholderPage {
    required property string conversationID

    text: Texts.get("browserConversation", "Conversation")
}
