import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The review of one action on another app before it runs, over the whole automation
// centre: "Review this action", the review's details whole (plain text, fixed width,
// invisible characters written as escapes, never elided) and the two answers, "Execute
// action" and "Cancel" (also Escape). It shows only while the model presents a review.
// It has no default button: Return does nothing, focus starts on Cancel, Tab moves
// between the buttons, Space presses. Each answer names the review it showed.
Dialog {
    id: dialog

    // The automation model's review presentation (TessalActionReviewPresentation).
    property var review: null
    readonly property bool presented: review !== null && review !== undefined && review.isPresented

    objectName: "actionReviewDialog"
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 48 : 520)
    padding: 20
    visible: presented
    title: Texts.get("appAutomationReviewAction", "Review this action")

    background: Rectangle {
        radius: 12
        color: AppPalette.surface
        border.color: AppPalette.border
    }

    header: SafeLabel {
        objectName: "actionReviewTitle"
        text: dialog.title
        padding: 20
        bottomPadding: 0
        font.pixelSize: 15
        font.bold: true
        wrapMode: Text.Wrap
    }

    contentItem: ScrollView {
        implicitWidth: dialog.availableWidth
        implicitHeight: Math.min(details.implicitHeight, dialog.parent ? dialog.parent.height / 2 : 400)
        clip: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: dialog.title
        PlainTextArea {
            id: details
            objectName: "actionReviewDetails"
            text: dialog.presented ? dialog.review.details : ""
            textFormat: TextArea.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextArea.WrapAnywhere
            font.family: "DejaVu Sans Mono"
            font.pixelSize: 12
            color: AppPalette.text
            selectionColor: AppPalette.controlAccent
            activeFocusOnTab: false
            background: Item {}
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
            objectName: "actionReviewCancel"
            pressesOnReturn: false
            text: Texts.get("appSettingsCancel", "Cancel")
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: executeButton
            KeyNavigation.backtab: executeButton
            onClicked: dialog.answer(false)
        }
        SafeButton {
            id: executeButton
            objectName: "actionReviewExecute"
            pressesOnReturn: false
            text: Texts.get("appAutomationExecute", "Execute action")
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: cancelButton
            onClicked: dialog.answer(true)
        }
    }

    function answer(execute) {
        if (!presented)
            return
        if (execute)
            review.execute(review.reviewID)
        else
            review.cancel(review.reviewID)
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: dialog.visible
        onActivated: dialog.answer(false)
    }

    onOpened: cancelButton.forceActiveFocus()
}
