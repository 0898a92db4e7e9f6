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
// buttons.
DialogsQuickImpl.FileDialogImpl {
    id: control

    objectName: "fileDialogChooser"
    // The name the user saves under; empty while the dialog opens files.
    property string keptName: ""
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
        if (!saving || keptName === "")
            return
        const chosen = control.selectedFile
        const address = chosen.toString()
        if (address !== "" && !TaskFileSaver.isFolder(chosen)) {
            if (address.startsWith("file:")) {
                keptName = TaskFileSaver.fileName(chosen)
            } else {
                // Qt gives a typed name as a bare path after the folder's; it becomes the
                // address of the file it names, in the folder or where a typed path says.
                const typed = TaskFileSaver.chosenFile(chosen, control.currentFolder, keptName)
                if (typed.toString() === "")
                    return
                keptName = TaskFileSaver.fileName(typed)
                control.selectedFile = typed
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
    function save() {
        const button = acceptButton()
        if (!button || !button.enabled)
            return
        // A path typed as the name is where the file goes; a folder's path opens it. Qt may
        // have read the typed path already (the field then shows its last part): the file
        // it named stays.
        const text = fileNameTextField.text
        const current = control.selectedFile
        const typed = current.toString().startsWith("file:") && !TaskFileSaver.isFolder(current)
                      && TaskFileSaver.fileName(current) === text
                      ? current : TaskFileSaver.typedFile(control.currentFolder, text)
        if (typed.toString() === "")
            return
        if (TaskFileSaver.isLink(typed)) {
            // A link at the typed name is the file, whatever it leads to: Qt would open the
            // folder it leads to, so the name is accepted here and asked about as taken.
            control.keptName = TaskFileSaver.fileName(typed)
            control.selectedFile = typed
            control.accept()
            return
        }
        if (!TaskFileSaver.isFolder(typed))
            control.keptName = TaskFileSaver.fileName(typed)
        control.selectedFile = typed
        button.clicked()
    }

    onSelectedFileChanged: {
        keepName()
        Qt.callLater(updateAcceptButton)
    }
    onCurrentFolderChanged: {
        keepName()
        Qt.callLater(updateAcceptButton)
    }
    function focusName() {
        fileNameTextField.forceActiveFocus()
        const dot = fileNameTextField.text.lastIndexOf(".")
        fileNameTextField.select(0, dot > 0 ? dot : fileNameTextField.length)
    }
    onOpened: {
        const button = acceptButton()
        if (button)
            button.objectName = "fileDialogAccept"
        if (!saving)
            return
        keptName = TaskFileSaver.fileName(control.selectedFile)
        openingOnName = true
        focusName()
        updateAcceptButton()
    }
    onClosed: {
        keptName = ""
        openingOnName = false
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
                    Qt.callLater(control.focusName)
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
                text: control.fileName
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
                    if (!activeFocus && focusReason !== Qt.OtherFocusReason)
                        control.openingOnName = false
                }
                onTextEdited: {
                    control.openingOnName = false
                    control.keptName = text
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

            SafeLabel {
                text: Texts.get("dialogFilter", "Filter")

                Layout.row: 1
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

                Layout.row: 1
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
