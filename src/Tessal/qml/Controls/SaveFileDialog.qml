import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Tessal

// A dialog that asks where to save a file; `save` is called with the chosen file's
// address. `ask(folder, name)` opens it in `folder` with `name` proposed. The file is the
// one the dialog names: a folder the user went to and accepted gets the proposed name,
// and a name that is taken is replaced only after "Replace" in a question of our own (the
// dialog's own question, where it has one, is turned off, so that it is asked once). Its
// title is made from `titleKey` (English `titleFallback`) and its button reads "Save", in
// the interface language while it is open too. Made through LazyDialog.
FileDialog {
    id: dialog

    property var save: null
    property string proposedName: ""
    property string titleKey: ""
    property string titleFallback: ""

    function ask(folder, name) {
        proposedName = name
        currentFolder = folder
        selectedFile = TaskFileSaver.fileIn(folder, name)
        OpeningFileDialog.open(dialog)
    }

    title: titleKey !== "" ? Texts.get(titleKey, titleFallback) : titleFallback
    fileMode: FileDialog.SaveFile
    options: FileDialog.DontConfirmOverwrite
    // The dialog's own button would read "Open".
    acceptLabel: Texts.get("headerSave", "Save")
    onAccepted: {
        const file = TaskFileSaver.chosenFile(selectedFile, currentFolder, proposedName)
        if (TaskFileSaver.exists(file))
            replaceQuestion.ask(file)
        else if (save)
            save(file)
    }

    Dialog {
        id: replaceQuestion

        property url file
        readonly property string question: Texts.get("saveReplaceQuestion", "Replace “%@”?")
                                           .replace("%@", () => TaskFileSaver.fileName(file))

        function ask(target) {
            file = target
            open()
        }

        objectName: "saveReplaceQuestion"
        // Its accessible name; the header below draws it.
        title: question
        parent: dialog.parentWindow ? dialog.parentWindow.contentItem : null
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
            text: replaceQuestion.question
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
            text: Texts.get("saveReplaceDetail", "A file with this name already exists. Replacing it overwrites it.")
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
                objectName: "saveReplaceCancel"
                text: Texts.get("sidebarCancel", "Cancel")
                focusPolicy: Qt.StrongFocus
                KeyNavigation.tab: replaceButton
                KeyNavigation.backtab: replaceButton
                onClicked: replaceQuestion.close()
            }
            SafeButton {
                id: replaceButton
                objectName: "saveReplaceConfirm"
                text: Texts.get("saveReplace", "Replace")
                foreground: AppPalette.danger
                focusPolicy: Qt.StrongFocus
                KeyNavigation.tab: cancelButton
                KeyNavigation.backtab: cancelButton
                onClicked: {
                    replaceQuestion.close()
                    if (dialog.save)
                        dialog.save(replaceQuestion.file)
                }
            }
        }

        Shortcut {
            sequences: [StandardKey.Cancel]
            enabled: replaceQuestion.visible
            onActivated: replaceQuestion.close()
        }

        onOpened: cancelButton.forceActiveFocus()
    }
}
