import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tessal

// The scheduled tasks, 760 by 700 over the main window: Add scheduled task, the notes,
// the scheduler's error line, the empty state or one card per task. Edit and Add open
// the editor; Remove asks first; Open result closes the sheet and opens the chat.
Popup {
    id: sheet

    property var appModel: null
    readonly property var scheduler: appModel ? appModel.schedules.tasks : null
    property var editing: null

    signal dismissed

    function openEditor(taskID) {
        editing = appModel.schedules.makeScheduledTaskEditor(taskID)
    }

    objectName: "scheduledTasksView"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(760, parent ? parent.width - 32 : 760)
    height: Math.min(700, parent ? parent.height - 32 : 700)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    PopupAccessibility.name: Texts.get("scheduledTasks", "Scheduled tasks")
    onClosed: dismissed()

    background: Rectangle {
        radius: 12
        color: AppPalette.canvas
        border.color: AppPalette.border
    }
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    Binding {
        target: sheet.scheduler
        property: "language"
        value: App.localization ? App.localization.localeName : "en"
        when: sheet.scheduler !== null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: Texts.get("scheduledTasks", "Scheduled tasks")

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("scheduledTasks", "Scheduled tasks")
                font.pixelSize: 25
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            IconButton {
                objectName: "scheduledTasksClose"
                minimumTarget: 28
                width: 28
                height: 28
                symbol: "xmark"
                toolTipText: Texts.get("close", "Close")
                Accessible.name: toolTipText
                onClicked: sheet.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            ColumnLayout {
                x: 24
                width: scroll.availableWidth - 48
                spacing: 18

                Item {
                    implicitHeight: 6
                }
                // While the tasks could not be read nothing can be added: the file is
                // kept as it is, and the error line says so.
                AccentButton {
                    objectName: "scheduledTasksAdd"
                    visible: sheet.scheduler !== null && sheet.scheduler.writable
                    text: "+  " + Texts.get("addTask", "Add scheduled task")
                    Accessible.name: Texts.get("addTask", "Add scheduled task")
                    onClicked: sheet.openEditor("")
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("executionNote", "Runs while Tessal is open and your computer is awake. After sleep or reopening, an overdue schedule runs once. Tessal does not wake your computer.")
                    wrapMode: Text.Wrap
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("reviewNote", "Scheduled tasks keep the same command review and connected-tool permissions as interactive tasks.")
                    wrapMode: Text.Wrap
                    color: AppPalette.muted
                    font.pixelSize: 10
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: sheet.scheduler !== null && sheet.scheduler.errorMessage !== ""
                    spacing: 8
                    IconGlyph {
                        Layout.alignment: Qt.AlignTop
                        symbol: "exclamationmark.circle"
                        color: AppPalette.warning
                        font.pixelSize: 14
                    }
                    SafeSelectableText {
                        objectName: "scheduledTasksError"
                        Layout.fillWidth: true
                        text: sheet.scheduler ? sheet.scheduler.errorMessage : ""
                        color: AppPalette.warning
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    objectName: "scheduledTasksEmpty"
                    Layout.fillWidth: true
                    visible: cards.count === 0 && sheet.scheduler !== null && sheet.scheduler.writable
                    implicitHeight: emptyColumn.implicitHeight + 48
                    radius: 10
                    color: AppPalette.surface
                    ColumnLayout {
                        id: emptyColumn
                        x: 24
                        y: 24
                        width: parent.width - 48
                        spacing: 10
                        IconGlyph {
                            symbol: "clock"
                            color: AppPalette.text
                            font.pixelSize: 25
                        }
                        SafeLabel {
                            text: Texts.get("noTasksTitle", "Make time for recurring work")
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                        SafeLabel {
                            Layout.fillWidth: true
                            text: Texts.get("noTasksBody", "Schedule a prompt once, daily, or weekly. Tessal keeps the results in your chats.")
                            wrapMode: Text.Wrap
                            color: AppPalette.muted
                            font.pixelSize: 12
                        }
                    }
                }
                // Out of the layout: the rows change while shown.
                RepeatedRows {
                    id: taskCards
                    Layout.fillWidth: true
                    spacing: parent.spacing
                    Repeater {
                        id: cards
                        model: sheet.scheduler ? sheet.scheduler.cards : []
                        ScheduledTaskCard {
                            required property var modelData
                            width: taskCards.rowWidth
                            card: modelData
                            scheduler: sheet.scheduler
                            anyActive: sheet.scheduler !== null && sheet.scheduler.activeTaskID !== ""
                            onEdit: function (id) { sheet.openEditor(id) }
                            onRemove: function (id) { removeDialog.ask(id) }
                            onOpenResult: function (conversationID) {
                                sheet.close()
                                sheet.appModel.schedules.openScheduledResult(conversationID)
                            }
                        }
                    }
                }
                Item {
                    implicitHeight: 6
                }
            }
        }
    }

    Loader {
        objectName: "scheduledTaskEditorLoader"
        active: sheet.editing !== null
        sourceComponent: ScheduledTaskEditorWindow {
            editor: sheet.editing
            transientParent: sheet.parent ? sheet.parent.Window.window : null
            onDismissed: sheet.editing = null
        }
    }

    Dialog {
        id: removeDialog

        property string taskID

        function ask(id) {
            taskID = id
            open()
        }

        objectName: "scheduledTaskRemoveDialog"
        // The dialog's accessible name; the header draws it.
        title: Texts.get("removeTitle", "Remove this schedule?")
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(440, parent ? parent.width - 48 : 440)
        padding: 20
        closePolicy: Popup.CloseOnEscape
        onClosed: taskID = ""
        background: Rectangle {
            radius: 12
            color: AppPalette.surface
            border.color: AppPalette.border
        }
        header: SafeLabel {
            text: Texts.get("removeTitle", "Remove this schedule?")
            padding: 20
            bottomPadding: 0
            font.pixelSize: 15
            font.bold: true
            Accessible.role: Accessible.Heading
        }
        contentItem: SafeLabel {
            text: Texts.get("removeMessage", "The schedule will be removed. Its result chats will remain available.")
            wrapMode: Text.Wrap
            color: AppPalette.muted
            font.pixelSize: 12
            Accessible.role: Accessible.AlertMessage
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            spacing: 8
            padding: 20
            topPadding: 12
            SafeButton {
                objectName: "scheduledTaskRemoveConfirm"
                text: Texts.get("remove", "Remove")
                foreground: AppPalette.danger
                onClicked: {
                    sheet.scheduler.removeTask(removeDialog.taskID)
                    removeDialog.close()
                }
            }
            SafeButton {
                objectName: "scheduledTaskRemoveCancel"
                text: Texts.get("cancel", "Cancel")
                focus: true
                onClicked: removeDialog.close()
            }
        }
    }
}
