import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Dialogs.quickimpl as DialogsQuickImpl
import Tessal

// The path bar of Qt's own file and folder dialogs, put in place of Qt's
// (TessalDialogParts): the folders of the path as buttons that name them in plain text,
// an "up" button with a name, and the typed path (Ctrl+L) in the application's colours,
// readable on its dark ground.
DialogsQuickImpl.FolderBreadcrumbBar {
    id: control

    // Qt moves the focus into the list once a folder's rows are read, and a typed path that
    // loses the focus is put away: the path the user opened would go from under their
    // hands, and an Escape meant for it would close the whole dialog. A move the user did
    // not make gives the focus straight back, before Qt can put the path away and before
    // any key of the user's is read, so that the path stays open as it was.
    function keepPathOpen() {
        const field = control.textField
        if (field && field.visible && control.dialog && control.dialog.opened)
            field.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + (upButton ? upButton.implicitWidth + upButtonSpacing : 0)
                            + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    upButtonSpacing: 20
    padding: 1

    background: Rectangle {
        color: AppPalette.field
        border.color: AppPalette.border
        radius: 6
    }
    contentItem: ListView {
        currentIndex: control.currentIndex
        model: control.contentModel
        orientation: ListView.Horizontal
        snapMode: ListView.SnapToItem
        highlightMoveDuration: 0
        interactive: false
        clip: true
    }
    buttonDelegate: SafeButton {
        required property int index
        required property string folderName

        text: folderName
        flat: true
    }
    separatorDelegate: IconImage {
        source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/crumb-separator-icon-round.png"
        sourceSize: Qt.size(8, 8)
        width: 8
        height: control.contentItem.height
        color: AppPalette.muted
        y: (control.height - height) / 2
    }
    // As high as the bar's inside, so that it lines up with the folders beside it.
    upButton: ToolButton {
        id: up
        objectName: "dialogParentFolder"
        x: control.leftPadding
        y: control.topPadding
        height: control.availableHeight
        icon.source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/up-icon-round.png"
        icon.width: 16
        icon.height: 16
        icon.color: AppPalette.text
        width: height
        background: Rectangle {
            radius: 5
            color: up.down ? AppPalette.raised : up.hovered ? AppPalette.selection : "transparent"
            border.width: up.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
        focusPolicy: Qt.TabFocus
        Accessible.name: Texts.get("dialogParentFolder", "Parent folder")
        Accessible.onPressAction: if (enabled) clicked()
    }
    textField: TextField {
        id: pathField
        objectName: "dialogPathField"
        text: (control.dialog as DialogsQuickImpl.FileDialogImpl)?.selectedFile
              ?? (control.dialog as DialogsQuickImpl.FolderDialogImpl).currentFolder
        color: AppPalette.text
        selectionColor: AppPalette.controlAccent
        selectedTextColor: AppPalette.text
        background: Rectangle {
            color: AppPalette.field
            border.color: AppPalette.border
            radius: 6
        }
        Accessible.name: Texts.get("dialogPath", "Folder path")
        // Tab, a click, Escape and Return move the focus for a reason of their own.
        onActiveFocusChanged: {
            if (!activeFocus && visible && focusReason === Qt.OtherFocusReason)
                control.keepPathOpen()
        }
    }
}
