import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The review of what the agent wants to do: run a command, create a folder, move, rename
// or trash a project item, or move the chat. The subject is shown whole, as plain text
// in a fixed-width font with invisible characters written as escapes ("\u{202E}"), so the
// text approved is the text run. Only the two buttons close it: confirm, or Cancel (also
// Escape). It has no default button, since it may appear while the user types: Return
// does nothing, focus starts on Cancel, Tab cycles Cancel, the confirm button and the
// details (Shift+Tab the other way), Space presses.
// It is not modal: the window keeps its menu bar and its rail (whose clock leads to the
// scheduled run's Stop), and the page under it is held by the window's own blocker.
Dialog {
    id: alert

    // The model's alert ({id, title, details, confirm, destructive}); {} while none.
    property var approval: ({})
    readonly property bool present: approval !== undefined && approval !== null
                                    && approval.id !== undefined && String(approval.id).length > 0
    // True while a sheet of the window is in front; the approval waits behind it.
    property bool held: false

    signal respond(bool allow, string approvalID)

    objectName: "commandApprovalAlert"
    modal: false
    dim: false
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 48 : 520)
    padding: 20
    visible: present && !held
    title: present ? approval.title : ""

    background: Rectangle {
        radius: 12
        color: AppPalette.surface
        border.color: AppPalette.border
    }

    header: SafeLabel {
        objectName: "commandApprovalTitle"
        text: alert.title
        padding: 20
        bottomPadding: 0
        font.pixelSize: 15
        font.bold: true
        wrapMode: Text.Wrap
    }

    contentItem: ScrollView {
        id: scroll
        implicitWidth: alert.availableWidth
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.title
        implicitHeight: Math.min(details.implicitHeight, alert.parent ? alert.parent.height / 2 : 400)
        clip: true
        PlainTextArea {
            id: details
            objectName: "commandApprovalDetails"
            text: alert.present ? alert.approval.details : ""
            textFormat: TextArea.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextArea.Wrap
            font.family: "DejaVu Sans Mono"
            font.pixelSize: 12
            color: AppPalette.text
            selectionColor: AppPalette.controlAccent
            // Read, selected and copied from the keyboard too.
            activeFocusOnTab: true
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: confirmButton
            // The text area takes Escape before the window's shortcut sees it: here too it
            // means Cancel.
            Keys.onEscapePressed: event => {
                event.accepted = true
                alert.respond(false, alert.approval.id)
            }
            // The accent ring while the keyboard is in the details.
            background: Rectangle {
                color: "transparent"
                radius: 6
                border.width: details.activeFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 20
        topPadding: 12
        SafeButton {
            id: cancelButton
            objectName: "commandApprovalCancel"
            pressesOnReturn: false
            text: Texts.get("generalCancel", "Cancel")
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: confirmButton
            KeyNavigation.backtab: details
            onClicked: alert.respond(false, alert.approval.id)
        }
        SafeButton {
            id: confirmButton
            objectName: "commandApprovalConfirm"
            pressesOnReturn: false
            text: alert.present ? alert.approval.confirm : ""
            foreground: alert.present && alert.approval.destructive ? AppPalette.danger : AppPalette.text
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: details
            KeyNavigation.backtab: cancelButton
            onClicked: alert.respond(true, alert.approval.id)
        }
    }

    // Escape means Cancel; Return and Enter press nothing (the buttons react to Space).
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: alert.visible
        onActivated: alert.respond(false, alert.approval.id)
    }

    onOpened: cancelButton.forceActiveFocus()
}
