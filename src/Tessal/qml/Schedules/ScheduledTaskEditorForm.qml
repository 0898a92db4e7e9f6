import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The scheduled task editor's form over a TessalScheduledTaskEditor: the header, the
// fields, the project and model box and the notes, then the error line beside the two
// buttons.
// The window around it owns Return and Escape.
Item {
    id: form

    property var editor: null
    property string title
    readonly property bool promptHasFocus: promptEditor.activeFocus

    signal saveRequested
    signal cancelRequested

    objectName: "scheduledTaskEditorForm"
    implicitWidth: 620
    implicitHeight: 700

    function focusTitle() {
        titleField.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SafeLabel {
            Layout.fillWidth: true
            Layout.margins: 24
            text: form.title
            font.pixelSize: 25
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        // The form follows the keyboard: a field that takes the focus below the fold is
        // scrolled into view.
        RevealingFlickable {
            id: scroll
            objectName: "scheduledTaskEditorScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            scrolledContent: fields
            contentHeight: fields.implicitHeight
            ScrollBar.vertical: ScrollBar {
                policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            ColumnLayout {
                id: fields
                x: 24
                width: scroll.width - 48
                spacing: 18

                Item {
                    implicitHeight: 6
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    SafeLabel {
                        text: Texts.get("title", "Title")
                        font.pixelSize: 12
                    }
                    TextField {
                        id: titleField
                        objectName: "scheduledTaskEditorTitle"
                        Layout.fillWidth: true
                        text: form.editor ? form.editor.title : ""
                        placeholderText: Texts.get("title", "Title")
                        font.pixelSize: 12
                        onTextEdited: form.editor.title = text
                        Accessible.name: Texts.get("title", "Title")
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    SafeLabel {
                        text: Texts.get("prompt", "Prompt")
                        font.pixelSize: 12
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 110
                        radius: 10
                        color: AppPalette.field
                        border.color: promptEditor.activeFocus ? AppPalette.controlAccent : AppPalette.border
                        ScrollView {
                            anchors.fill: parent
                            anchors.margins: 1
                            // The prompt wraps at the box's width, which its text does not set.
                            contentWidth: availableWidth
                            PlainTextArea {
                                id: promptEditor
                                objectName: "scheduledTaskEditorPrompt"
                                textFormat: TextArea.PlainText
                                wrapMode: TextArea.Wrap
                                background: Item {}
                                color: AppPalette.text
                                font.pixelSize: 12
                                text: form.editor ? form.editor.prompt : ""
                                onTextChanged: if (form.editor && text !== form.editor.prompt) form.editor.prompt = text
                                Accessible.name: Texts.get("prompt", "Prompt")
                            }
                        }
                    }
                }
                RowLayout {
                    spacing: 12
                    SafeLabel {
                        text: Texts.get("mode", "Mode")
                        font.pixelSize: 12
                    }
                    SafeComboBox {
                        id: modeBox
                        objectName: "scheduledTaskEditorMode"
                        readonly property var values: ["agent", "plan", "chat"]
                        model: [Texts.get("agent", "Agent"), Texts.get("plan", "Plan"), Texts.get("chat", "Chat")]
                        currentIndex: form.editor ? values.indexOf(form.editor.mode) : 2
                        onActivated: function (index) { form.editor.mode = values[index] }
                        Accessible.name: Texts.get("mode", "Mode")
                    }
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("editorHint", "Choose Chat for a prompt without a project.")
                    wrapMode: Text.Wrap
                    color: AppPalette.muted
                    font.pixelSize: 10
                }
                ScheduledTaskDatePicker {
                    Layout.fillWidth: true
                    editor: form.editor
                }
                RowLayout {
                    spacing: 12
                    SafeLabel {
                        text: Texts.get("repeatSchedule", "Repeat")
                        font.pixelSize: 12
                    }
                    SafeComboBox {
                        objectName: "scheduledTaskEditorRepeat"
                        readonly property var values: ["once", "daily", "weekly"]
                        model: [Texts.get("once", "Once"), Texts.get("daily", "Daily"), Texts.get("weekly", "Weekly")]
                        currentIndex: form.editor ? values.indexOf(form.editor.recurrence) : 0
                        onActivated: function (index) { form.editor.recurrence = values[index] }
                        Accessible.name: Texts.get("repeatSchedule", "Repeat")
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    SafeLabel {
                        text: Texts.get("timeZone", "Time zone")
                        font.pixelSize: 12
                    }
                    SafeLabel {
                        objectName: "scheduledTaskEditorTimeZone"
                        Layout.fillWidth: true
                        text: form.editor ? form.editor.timeZone : ""
                        elide: Text.ElideRight
                        color: AppPalette.muted
                        font.pixelSize: 12
                    }
                }
                Switch {
                    id: enabledSwitch
                    objectName: "scheduledTaskEditorEnabled"
                    indicator: SwitchTrack {
                        button: enabledSwitch
                    }
                    text: Texts.get("enabled", "Enabled")
                    checked: form.editor ? form.editor.enabled : true
                    onToggled: form.editor.enabled = checked
                    font.pixelSize: 12
                    Accessible.name: Texts.get("enabled", "Enabled")
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: contextColumn.implicitHeight + 28
                    radius: 10
                    color: AppPalette.surface
                    ColumnLayout {
                        id: contextColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 10
                        // Out of the layout: the rows change while shown.
                        RepeatedRows {
                            id: contextRows
                            Layout.fillWidth: true
                            spacing: parent.spacing
                            Repeater {
                                model: [
                                    [Texts.get("project", "Project"), form.editor ? form.editor.project : ""],
                                    [Texts.get("model", "Model"), form.editor ? form.editor.modelName : ""],
                                    [Texts.get("connection", "Connection"), form.editor ? form.editor.connection : ""]
                                ]
                                RowLayout {
                                    required property var modelData
                                    width: contextRows.rowWidth
                                    spacing: 12
                                    SafeLabel {
                                        text: modelData[0]
                                        font.pixelSize: 12
                                    }
                                    SafeLabel {
                                        Layout.fillWidth: true
                                        text: modelData[1]
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 2
                                        wrapMode: Text.Wrap
                                        color: AppPalette.muted
                                        font.pixelSize: 12
                                    }
                                }
                            }
                        }
                        QuietButton {
                            objectName: "scheduledTaskEditorUseContext"
                            text: Texts.get("useCurrentContext", "Use current project and model")
                            foreground: AppPalette.muted
                            onClicked: form.editor.useCurrentContext()
                        }
                        SafeLabel {
                            Layout.fillWidth: true
                            text: Texts.get("projectHint", "The project and model are saved with this schedule.")
                            wrapMode: Text.Wrap
                            color: AppPalette.muted
                            font.pixelSize: 10
                        }
                    }
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("executionNote", "Runs while Tessal is open and your computer is awake. After sleep or reopening, an overdue schedule runs once. Tessal does not wake your computer.")
                    wrapMode: Text.Wrap
                    color: AppPalette.muted
                    font.pixelSize: 10
                }
                Item {
                    implicitHeight: 6
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            // A refused save's sentence, beside the button that was pressed, in sight
            // however far the form is scrolled.
            SafeSelectableText {
                objectName: "scheduledTaskEditorError"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: form.editor ? form.editor.error : ""
                opacity: text !== "" ? 1 : 0
                color: AppPalette.warning
                font.pixelSize: 12
                Accessible.role: Accessible.AlertMessage
                Accessible.ignored: text === ""
            }
            QuietButton {
                objectName: "scheduledTaskEditorCancel"
                text: Texts.get("cancel", "Cancel")
                foreground: AppPalette.muted
                onClicked: form.cancelRequested()
            }
            AccentButton {
                objectName: "scheduledTaskEditorSave"
                text: Texts.get("save", "Save schedule")
                onClicked: form.saveRequested()
            }
        }
    }
}
