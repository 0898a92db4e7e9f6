import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tessal

// Asks before a chat is deleted for good: "Delete “<title>”?", with Delete in the danger
// colour and Cancel, which has the focus; Escape cancels. `ask(id, title)` shows it;
// `confirmed(id)` follows Delete.
Dialog {
    id: dialog

    property string conversationID
    property string conversationTitle
    readonly property string question: Texts.get("sidebarDeleteChatQuestion", "Delete “%@”?")
                                       .replace("%@", () => conversationTitle)

    signal confirmed(string conversationID)

    function ask(id, title) {
        conversationID = id
        conversationTitle = title
        open()
    }

    objectName: "deleteChatDialog"
    // The dialog's accessible name, isolated as the header draws it.
    title: IsolatedText.shown(question)
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(440, parent ? parent.width - 48 : 440)
    padding: 20
    background: Rectangle {
        radius: 12
        color: AppPalette.surface
        border.color: AppPalette.border
    }

    header: SafeLabel {
        objectName: "deleteChatQuestion"
        text: dialog.question
        padding: 20
        bottomPadding: 0
        font.pixelSize: 15
        font.bold: true
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
    }

    contentItem: SafeLabel {
        Accessible.role: Accessible.AlertMessage
        text: Texts.get("sidebarDeleteChatDetail", "This chat will be removed from your history.")
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: AppPalette.muted
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 20
        topPadding: 12
        SafeButton {
            id: cancelButton
            objectName: "deleteChatCancel"
            text: Texts.get("sidebarCancel", "Cancel")
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: deleteButton
            KeyNavigation.backtab: deleteButton
            onClicked: dialog.close()
        }
        SafeButton {
            id: deleteButton
            objectName: "deleteChatConfirm"
            text: Texts.get("sidebarDelete", "Delete")
            foreground: AppPalette.danger
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: cancelButton
            onClicked: {
                dialog.close()
                dialog.confirmed(dialog.conversationID)
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: dialog.visible
        onActivated: dialog.close()
    }

    onOpened: cancelButton.forceActiveFocus()
}
