import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The project editor, 520 wide over the main window: the project's name, its source
// folders ("Add folder", a remove button per folder) and "Remove local project". Nothing
// is stored before Save; Cancel, the close button and Escape discard the edits.
ApplicationWindow {
    id: window

    property string projectPath
    property var viewState
    readonly property alias editor: editor

    signal dismissed

    function save() {
        if (editor.save())
            close()
    }

    objectName: "projectEditorWindow"
    title: Texts.get("sidebarEditProject", "Edit project")
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 520
    minimumWidth: 520
    maximumWidth: 520
    height: column.implicitHeight + 50
    minimumHeight: height
    color: AppPalette.canvas
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.placeholderText: AppPalette.muted

    SidebarProjectEditor {
        id: editor
        appModel: App.model
        projectPath: window.projectPath
    }

    Component.onCompleted: {
        editor.load()
        show()
        nameField.forceActiveFocus()
    }
    onClosing: dismissed()

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.close()
    }

    ColumnLayout {
        id: column
        x: 25
        y: 25
        width: window.width - 50
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("sidebarEditProject", "Edit project")
                font.pixelSize: 17
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            IconButton {
                objectName: "projectEditorClose"
                width: 24
                height: 24
                symbol: "xmark"
                symbolSize: SidebarStyle.iconFont
                toolTipText: Texts.get("sidebarCloseProjectEditor", "Close project editor")
                onClicked: window.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 8
            color: AppPalette.field
            border.width: 1
            border.color: nameField.activeFocus ? AppPalette.controlAccent : AppPalette.border
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12
                IconGlyph {
                    symbol: "folder"
                    color: AppPalette.muted
                    font.pixelSize: SidebarStyle.iconFont
                }
                TextField {
                    id: nameField
                    objectName: "projectEditorName"
                    Layout.fillWidth: true
                    background: Item {}
                    leftPadding: 0
                    color: AppPalette.text
                    font.pixelSize: 14
                    text: editor.name
                    placeholderText: Texts.get("sidebarProjectName", "Project name")
                    placeholderTextColor: AppPalette.muted
                    onTextEdited: editor.name = text
                    Keys.onReturnPressed: window.save()
                    Keys.onEnterPressed: window.save()
                    Accessible.name: Texts.get("sidebarProjectName", "Project name")
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            SafeLabel {
                text: Texts.get("sidebarSourceFolders", "Source folders")
                font.pixelSize: 13
                font.bold: true
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: folderColumn.implicitHeight
                radius: 8
                color: AppPalette.surface
                border.width: 1
                border.color: AppPalette.border
                clip: true
                ColumnLayout {
                    id: folderColumn
                    width: parent.width
                    spacing: 0
                    ListView {
                        id: folderList
                        objectName: "projectEditorFolders"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(49 * count, 196)
                        visible: count > 0
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: editor.sourceFolders
                        ScrollBar.vertical: ScrollBar {}
                        Accessible.role: Accessible.List
                        Accessible.name: Texts.get("sidebarSourceFolders", "Source folders")
                        delegate: Column {
                            id: folderRow
                            required property string modelData
                            width: folderList.width
                            RowLayout {
                                width: parent.width
                                height: 48
                                spacing: 12
                                IconGlyph {
                                    Layout.leftMargin: 12
                                    symbol: "folder"
                                    color: AppPalette.muted
                                    font.pixelSize: SidebarStyle.iconFont
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    SafeLabel {
                                        Layout.fillWidth: true
                                        text: folderRow.modelData.split("/").pop() || folderRow.modelData
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        font.pixelSize: SidebarStyle.rowFont
                                    }
                                    SafeLabel {
                                        Layout.fillWidth: true
                                        text: window.abbreviated(folderRow.modelData)
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        color: AppPalette.muted
                                        font.pixelSize: SidebarStyle.detailFont
                                    }
                                }
                                IconButton {
                                    Layout.rightMargin: 12
                                    width: 24
                                    height: 24
                                    symbol: "xmark"
                                    symbolSize: SidebarStyle.iconFont
                                    enabled: editor.canEditFolders
                                    toolTipText: Texts.get("sidebarRemoveSourceFolder", "Remove source folder")
                                    Accessible.name: toolTipText + ": " + folderRow.modelData
                                    onClicked: editor.removeFolder(folderRow.modelData)
                                }
                            }
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: AppPalette.border
                            }
                        }
                    }
                    SafeButton {
                        objectName: "projectEditorAddFolder"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 48
                        text: Texts.get("sidebarAddFolder", "Add folder")
                        foreground: editor.canEditFolders ? AppPalette.text : AppPalette.muted
                        enabled: editor.canEditFolders
                        flat: true
                        onClicked: editor.addFolders()
                    }
                }
            }
            SafeLabel {
                Layout.fillWidth: true
                visible: editor.sourceFolders.length === 0
                text: Texts.get("sidebarSourceFolderRequired", "Add at least one source folder to save this project.")
                wrapMode: Text.Wrap
                color: AppPalette.warning
                font.pixelSize: SidebarStyle.detailFont
            }
            SafeLabel {
                objectName: "projectEditorBusy"
                Layout.fillWidth: true
                visible: !editor.foldersAvailable
                text: Texts.get("sidebarSourceFoldersBusy", "Source folders can be changed when this project’s active tasks finish.")
                wrapMode: Text.Wrap
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.detailFont
            }
        }
        SafeLabel {
            objectName: "projectEditorError"
            Layout.fillWidth: true
            visible: editor.error.length > 0
            text: editor.error
            wrapMode: Text.Wrap
            color: AppPalette.warning
            font.pixelSize: SidebarStyle.detailFont
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SafeButton {
                objectName: "projectEditorRemove"
                text: Texts.get("sidebarRemoveLocalProject", "Remove local project")
                foreground: AppPalette.danger
                font.pixelSize: SidebarStyle.detailFont
                enabled: !editor.isSaving && editor.canRemoveProject
                opacity: editor.canRemoveProject ? 1 : 0.45
                onClicked: if (editor.removeProject()) window.close()
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 20
            }
            SafeButton {
                objectName: "projectEditorCancel"
                text: Texts.get("sidebarCancel", "Cancel")
                onClicked: window.close()
            }
            SafeButton {
                objectName: "projectEditorSave"
                text: Texts.get("sidebarSave", "Save")
                enabled: editor.canSave
                onClicked: window.save()
            }
        }
    }

    function abbreviated(path) {
        return viewState ? viewState.homeAbbreviated(path) : path
    }
}
