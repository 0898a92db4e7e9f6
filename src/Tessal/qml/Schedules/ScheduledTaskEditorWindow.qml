import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The scheduled task editor, 620 by 700 over the main window: title, prompt, mode, first
// run (a month grid and the hour and minute in the task's own zone), repeat, time zone,
// enabled, the project and model, and Save schedule. Return saves except in the prompt,
// where it starts a new line; Escape and Cancel discard every change.
ApplicationWindow {
    id: window

    // A TessalScheduledTaskEditor.
    property var editor: null

    signal dismissed

    function save() {
        if (editor.save())
            close()
    }

    objectName: "scheduledTaskEditorWindow"
    title: editor && editor.isNew ? Texts.get("addTask", "Add scheduled task")
                                  : Texts.get("editTask", "Edit scheduled task")
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 620
    height: 700
    minimumWidth: 620
    maximumWidth: 620
    minimumHeight: 700
    maximumHeight: 700
    color: AppPalette.canvas
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.text: AppPalette.text
    palette.base: AppPalette.field
    palette.button: AppPalette.raised
    palette.buttonText: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.placeholderText: AppPalette.muted

    Component.onCompleted: {
        show()
        form.focusTitle()
    }
    onClosing: dismissed()

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.close()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !form.promptHasFocus
        onActivated: window.save()
    }

    ScheduledTaskEditorForm {
        id: form
        anchors.fill: parent
        editor: window.editor
        title: window.title
        onSaveRequested: window.save()
        onCancelRequested: window.close()
    }
}
