import Qt.labs.folderlistmodel
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Dialogs.quickimpl as DialogsQuickImpl
import QtQuick.Layouts
import QtQuick.Templates as T
import Tessal
// Qt's own parts by file, so that ours stand in for the path bar and the rows' labels.
import "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml" as QtDialogParts

// Qt's own file dialog, put in place of Qt's (TessalDialogParts), in the application's
// colours. When it saves, the name is the user's: it stays through every change of folder
// (a double-click, a crumb, the typed path), changes only when the user types or picks a
// file, and the dialog opens with it focused and selected up to its extension, so that
// Return saves; Tab runs through the path bar, the list, the name, the filter and the
// buttons. Every way to accept a save (Return in the name or on a row, the Save button, a
// double-click) takes one road, `choose`: a folder (a link to one included) opens with the
// name kept, showing where it really is; a name that ends in "/" where no such folder is
// says so under the name and saves nothing; anything else, a link to a file or to nothing
// among them, is the file, asked about by the dialog when taken.
DialogsQuickImpl.FileDialogImpl {
    id: control

    objectName: "fileDialogChooser"
    // The name the user saves under; empty while the dialog opens files.
    property string keptName: ""
    // The name before the user's typing: a folder typed as the name leaves it in place.
    property string givenName: ""
    // While the name's own text is being read as the chosen file.
    property bool readingTyped: false
    // Why the name typed cannot be taken, as its text's key and fallback ({} when it can);
    // shown under the name until the user types or moves.
    property var refusal: ({})
    // The folder shown before the current one, to come back to from a link Qt opened.
    property url shownFolder
    property url previousFolder
    // The dialog this chooser shows (OpeningFileDialog), whose title and accept label (when
    // it has one) it wears; null for a dialog opened otherwise.
    property QtObject owner: null
    // From the opening until the user moves the focus: Qt gives the list the focus once its
    // rows are read, after the dialog has opened, and the name takes it back.
    property bool openingOnName: false
    readonly property bool saving: fileNameTextField.visible

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    leftPadding: 20
    rightPadding: 20
    leftInset: -1
    rightInset: -1
    topInset: -1
    bottomInset: -1

    standardButtons: T.Dialog.Open | T.Dialog.Cancel

    palette.window: AppPalette.surface
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.alternateBase: AppPalette.surface
    palette.text: AppPalette.text
    palette.button: AppPalette.raised
    palette.buttonText: AppPalette.text
    palette.brightText: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.highlightedText: AppPalette.text
    palette.light: AppPalette.surface
    palette.midlight: AppPalette.raised
    palette.mid: AppPalette.raised
    palette.dark: AppPalette.border
    palette.shadow: "black"
    palette.placeholderText: AppPalette.muted
    palette.toolTipBase: AppPalette.raised
    palette.toolTipText: AppPalette.text

    DialogsQuickImpl.FileDialogImpl.buttonBox: buttonBox
    DialogsQuickImpl.FileDialogImpl.nameFiltersComboBox: nameFiltersComboBox
    DialogsQuickImpl.FileDialogImpl.fileDialogListView: fileDialogListView
    DialogsQuickImpl.FileDialogImpl.breadcrumbBar: breadcrumbBar
    DialogsQuickImpl.FileDialogImpl.fileNameLabel: fileNameLabel
    DialogsQuickImpl.FileDialogImpl.fileNameTextField: fileNameTextField

    // Qt empties the choice when the folder changes and puts a folder in it when the list
    // moves onto one; the name the user gave comes back. A file picked in the list, or a
    // name typed, is the user's new name.
    function keepName() {
        if (!saving || keptName === "" || readingTyped)
            return
        const chosen = control.selectedFile
        const address = chosen.toString()
        if (address !== "" && !opensAsFolder(chosen)) {
            if (address.startsWith("file:")) {
                keptName = givenName = TaskFileSaver.fileName(chosen)
            } else {
                // Qt gives a typed name as a bare path after the folder's, also when the
                // focus leaves the name mid-typing; it becomes the address of the file it
                // names, in the folder or where a typed path says, and the name stays as
                // typed. A folder's is left to `save`, which opens it.
                const typed = TaskFileSaver.typedChoice(chosen, control.currentFolder)
                if (typed.toString() === "" || opensAsFolder(typed) || TaskFileSaver.namesFolder(typed))
                    return
                keptName = TaskFileSaver.fileName(typed)
                readingTyped = true
                control.selectedFile = typed
                readingTyped = false
            }
            return
        }
        const kept = TaskFileSaver.fileIn(control.currentFolder, keptName)
        if (kept.toString() !== "" && address !== kept.toString())
            control.selectedFile = kept
    }
    // Save is on while there is a name and the typed path is put away; Qt sets it only when
    // the choice changes, so it is set again after Qt.
    function acceptButton() {
        return buttonBox.standardButton(T.Dialog.Open)
    }
    function updateAcceptButton() {
        const button = acceptButton()
        if (saving && button)
            button.enabled = fileNameTextField.text.trim().length > 0 && !breadcrumbBar.textField.visible
    }
    // A folder is opened, a link to one too: it is listed as a folder, and a file never
    // takes its place. A link to a file, or to nothing, is the file.
    function opensAsFolder(file) {
        return TaskFileSaver.isFolder(file)
    }
    // Return in the name and the Save button (a double-click on a file clicks it too): the
    // file the name names. A path typed as the name is where the file goes; a file picked in
    // the list is the one chosen.
    function save() {
        const button = acceptButton()
        if (!button || !button.enabled)
            return
        const text = fileNameTextField.text
        const current = control.selectedFile
        const typed = current.toString().startsWith("file:") && !opensAsFolder(current)
                      && TaskFileSaver.fileName(current) === text
                      ? current : TaskFileSaver.typedFile(control.currentFolder, text)
        if (typed.toString() !== "")
            choose(typed)
    }
    // The one road of every acceptance. A name that ends in "/" where no such folder is says
    // so and saves nothing. A folder opens where it really is, the name stays (a folder typed
    // over it left it as it was, `onTextEdited`) and takes the focus back; any other address
    // is the file, and a link at it is asked about as a taken name, never opened nor written
    // through.
    function choose(file) {
        const refused = TaskFileSaver.refusal(file)
        if (refused.key) {
            refusal = refused
            focusName()
            return
        }
        if (opensAsFolder(file)) {
            openingOnName = true
            const shown = TaskFileSaver.shownFolder(file)
            if (control.currentFolder.toString() !== shown.toString())
                control.currentFolder = shown
            control.selectedFile = TaskFileSaver.fileIn(control.currentFolder, keptName)
            focusName()
            return
        }
        keptName = givenName = TaskFileSaver.fileName(file)
        control.selectedFile = file
        control.accept()
    }
    // A link's row double-clicked: Qt has opened what it leads to; the dialog goes back and
    // takes the link as the file.
    function chooseLinkRow(file) {
        if (control.currentFolder.toString() === file.toString() && control.previousFolder.toString() !== "")
            control.currentFolder = control.previousFolder
        choose(file)
    }
    // The accept button reads the owner's label, whatever Qt or a language change wrote.
    function applyAcceptText() {
        const button = acceptButton()
        if (button && owner && owner.acceptLabel !== "" && button.text !== owner.acceptLabel)
            button.text = owner.acceptLabel
    }

    // The name field shows the chosen file's name, unless its text already names that file:
    // what the user typed stays as typed when it is read (also as the focus leaves the name
    // mid-typing, when Qt's listing takes it), so that a path being typed loses no part of
    // what is written and goes on where the user's next key puts it. A folder's path there
    // would read as an empty name.
    function showName() {
        const chosen = control.selectedFile
        if (!saving || readingTyped || !chosen.toString().startsWith("file:") || opensAsFolder(chosen))
            return
        if (TaskFileSaver.typedFile(control.currentFolder, fileNameTextField.text).toString() !== chosen.toString())
            fileNameTextField.text = TaskFileSaver.fileName(chosen)
    }
    onSelectedFileChanged: {
        keepName()
        showName()
        Qt.callLater(updateAcceptButton)
    }
    onCurrentFolderChanged: {
        // Saving, a folder reached through a link shows where it really is, and the file goes
        // there, in sight.
        if (saving) {
            const shown = TaskFileSaver.shownFolder(currentFolder)
            if (shown.toString() !== currentFolder.toString()) {
                currentFolder = shown
                return
            }
        }
        refusal = ({})
        previousFolder = shownFolder
        shownFolder = currentFolder
        keepName()
        Qt.callLater(updateAcceptButton)
    }
    // Qt moves the focus into the list once a folder's rows are read, a move the user did
    // not make: the name takes it straight back, before any key of the user's is read, so
    // that what they type goes on into the name.
    function listHasFocus() {
        for (let item = fileNameTextField.Window.activeFocusItem; item; item = item.parent) {
            if (item === fileDialogListView)
                return true
        }
        return false
    }
    // Later, unless the user has typed or moved on meanwhile.
    function focusNameWhileOpening() {
        if (openingOnName)
            focusName()
    }
    function focusName() {
        fileNameTextField.forceActiveFocus()
        const dot = fileNameTextField.text.lastIndexOf(".")
        fileNameTextField.select(0, dot > 0 ? dot : fileNameTextField.length)
    }
    onAboutToShow: {
        owner = OpeningFileDialog.take()
        applyAcceptText()
    }
    onOpened: {
        const button = acceptButton()
        if (button)
            button.objectName = "fileDialogAccept"
        const cancel = buttonBox.standardButton(T.Dialog.Cancel)
        if (cancel)
            cancel.objectName = "fileDialogCancel"
        applyAcceptText()
        if (!saving)
            return
        keptName = givenName = TaskFileSaver.fileName(control.selectedFile)
        fileNameTextField.text = keptName
        openingOnName = true
        focusName()
        updateAcceptButton()
    }
    onClosed: {
        refusal = ({})
        keptName = ""
        givenName = ""
        openingOnName = false
        owner = null
    }
    // The owner's title, made from its key, through a live language switch too.
    Binding {
        target: control
        property: "title"
        value: control.owner ? control.owner.title : ""
        when: control.owner !== null
    }
    Connections {
        target: control.owner
        function onAcceptLabelChanged() {
            control.applyAcceptText()
        }
    }

    Connections {
        target: breadcrumbBar.textField
        function onVisibleChanged() {
            Qt.callLater(control.updateAcceptButton)
        }
        // The user has moved on from the name.
        function onActiveFocusChanged() {
            if (breadcrumbBar.textField.activeFocus)
                control.openingOnName = false
        }
    }

    background: Rectangle {
        implicitWidth: 600
        implicitHeight: 400
        color: AppPalette.surface
        border.color: AppPalette.border
        radius: 10
    }

    header: Pane {
        padding: 20
        background: Rectangle {
            color: "transparent"
        }

        contentItem: Column {
            spacing: 12

            SafeLabel {
                objectName: "dialogTitleBarLabel"
                width: parent.width
                text: control.title
                visible: control.title.length > 0
                horizontalAlignment: Label.AlignHCenter
                elide: Label.ElideRight
                font.bold: true
            }

            QtDialogParts.FolderBreadcrumbBar {
                id: breadcrumbBar
                width: parent.width
                dialog: control

                KeyNavigation.tab: fileDialogListView
            }
        }
    }

    contentItem: ListView {
        id: fileDialogListView
        objectName: "fileDialogListView"
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {}

        model: FolderListModel {
            folder: control.currentFolder
            nameFilters: control.selectedNameFilter.globs
            showDirsFirst: PlatformTheme.themeHint(PlatformTheme.ShowDirectoriesFirst)
            sortCaseSensitive: false
        }
        delegate: QtDialogParts.FileDialogDelegate {
            objectName: "fileDialogDelegate" + index
            width: ListView.view.width
            highlighted: ListView.isCurrentItem
            dialog: control
            fileDetailRowWidth: nameFiltersComboBox.width

            KeyNavigation.backtab: breadcrumbBar
            KeyNavigation.tab: control.saving ? fileNameTextField : nameFiltersComboBox
            onActiveFocusChanged: {
                if (activeFocus && control.openingOnName && focusReason === Qt.OtherFocusReason)
                    Qt.callLater(control.focusNameWhileOpening)
            }
            // Saving, Return and a double-click on a link take the dialog's one road: Qt
            // would open what it leads to. A file's reach it through the Save button, and a
            // folder's open it, as Qt does.
            Keys.onReturnPressed: event => chooseByKey(event)
            Keys.onEnterPressed: event => chooseByKey(event)
            function chooseByKey(event) {
                event.accepted = control.saving && TaskFileSaver.isLink(file)
                if (event.accepted)
                    control.choose(file)
            }
            // Qt opens what the link leads to after this handler; a link to a folder opens as
            // the folder it is listed as (where it leads, `onCurrentFolderChanged`).
            onDoubleClicked: {
                const link = file
                if (control.saving && TaskFileSaver.isLink(link) && !TaskFileSaver.isFolder(link))
                    Qt.callLater(() => control.chooseLinkRow(link))
            }
        }
    }

    footer: Rectangle {
        color: "transparent"
        implicitWidth: gridLayout.implicitWidth
        implicitHeight: gridLayout.implicitHeight + 12

        GridLayout {
            id: gridLayout
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: 6
            columnSpacing: 20
            columns: 3

            SafeLabel {
                id: fileNameLabel
                text: Texts.get("dialogFileName", "File name")
                visible: false

                Layout.leftMargin: 20
            }

            TextField {
                id: fileNameTextField
                objectName: "fileNameTextField"
                visible: false
                color: AppPalette.text
                selectionColor: AppPalette.controlAccent
                selectedTextColor: AppPalette.text
                background: Rectangle {
                    color: AppPalette.field
                    border.color: fileNameTextField.activeFocus ? AppPalette.controlAccent : AppPalette.border
                    radius: 6
                }
                Accessible.name: Texts.get("dialogFileName", "File name")
                onActiveFocusChanged: {
                    if (activeFocus)
                        return
                    if (focusReason !== Qt.OtherFocusReason)
                        control.openingOnName = false
                    else if (control.saving && control.opened && control.listHasFocus())
                        forceActiveFocus(Qt.ShortcutFocusReason)
                }
                onTextEdited: {
                    control.openingOnName = false
                    control.refusal = ({})
                    const typed = TaskFileSaver.typedFile(control.currentFolder, text)
                    control.keptName = control.opensAsFolder(typed) || TaskFileSaver.namesFolder(typed)
                                       ? control.givenName : text
                    control.updateAcceptButton()
                }
                // Return saves under the typed name.
                onAccepted: control.save()
                KeyNavigation.backtab: fileDialogListView
                KeyNavigation.tab: nameFiltersComboBox

                Layout.fillWidth: true
                Layout.columnSpan: 2
                Layout.rightMargin: 20
            }

            // Why the name cannot be taken, under it.
            SafeLabel {
                objectName: "fileDialogRefusal"
                visible: !!control.refusal.key
                text: control.refusal.key ? Texts.get(control.refusal.key, control.refusal.fallback) : ""
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: AppPalette.warning
                Accessible.role: Accessible.AlertMessage

                Layout.row: 1
                Layout.column: 0
                Layout.columnSpan: 3
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }

            SafeLabel {
                text: Texts.get("dialogFilter", "Filter")

                Layout.row: 2
                Layout.column: 0
                Layout.leftMargin: 20
            }

            SafeComboBox {
                id: nameFiltersComboBox
                model: control.nameFilters
                verticalPadding: 0
                // Named by its choice, as Qt's own.
                Accessible.name: displayText

                Layout.fillWidth: true
            }

            DialogButtonBox {
                id: buttonBox
                standardButtons: control.standardButtons
                spacing: 12
                padding: 0
                background: null
                // Qt's accept button opens what the selection leads to, a link to a folder
                // included, and accepts anything else unasked; while saving it is ours and
                // takes the dialog's one road, and reads the owner's label.
                delegate: Button {
                    id: boxButton

                    property bool accepts: false
                    // Set once the dialog is open, so that it holds while the dialog closes.
                    property bool ours: false

                    Component.onCompleted: accepts = DialogButtonBox.buttonRole === DialogButtonBox.AcceptRole
                    Connections {
                        target: control
                        function onOpened() {
                            if (!boxButton.accepts)
                                return
                            boxButton.ours = control.saving
                            boxButton.DialogButtonBox.buttonRole = boxButton.ours ? DialogButtonBox.ActionRole
                                                                                  : DialogButtonBox.AcceptRole
                        }
                    }
                    onClicked: {
                        if (ours)
                            control.save()
                    }
                    onTextChanged: {
                        if (accepts)
                            control.applyAcceptText()
                    }
                }

                Layout.row: 2
                Layout.column: 2
                Layout.rightMargin: 20
            }
        }
    }

    T.Overlay.modal: Rectangle {
        color: Color.transparent(control.palette.shadow, 0.5)
    }

    T.Overlay.modeless: Rectangle {
        color: Color.transparent(control.palette.shadow, 0.12)
    }
}
