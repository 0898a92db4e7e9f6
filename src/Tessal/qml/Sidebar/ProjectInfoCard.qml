import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The card a project's title shows when the pointer rests on it: the name and pin mark,
// "2 chats · 1 active", the source folders (each reveals the whole project) and "Edit
// project". 300 wide, its content 12 inside; the folder list is 22 a folder, at most 176.
Rectangle {
    id: card

    property var viewState
    property string path
    // Read again when the path or the chats' actions change.
    property var info: ({folders: []})
    function refresh() {
        info = viewState ? viewState.projectInfo(path) : ({folders: []})
    }
    onViewStateChanged: refresh()
    onPathChanged: refresh()
    Component.onCompleted: refresh()
    Connections {
        target: card.viewState && card.viewState.appModel ? card.viewState.appModel.conversations.actions : null
        function onMenuChanged() { card.refresh() }
    }
    readonly property var folders: info.folders || []
    readonly property alias folderList: folderList

    signal edit()

    objectName: "projectInfoCard"
    width: 300
    implicitWidth: 300
    implicitHeight: column.implicitHeight + 24
    color: AppPalette.raised
    radius: 8
    border.color: AppPalette.border

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            IconGlyph {
                symbol: "folder"
                color: AppPalette.text
                font.pixelSize: SidebarStyle.iconFont
            }
            SafeLabel {
                objectName: "projectInfoName"
                Layout.fillWidth: true
                text: card.info.name || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: SidebarStyle.rowFont
            }
            IconGlyph {
                objectName: "projectInfoPin"
                visible: card.info.pinned === true
                symbol: "pin.fill"
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.iconFont
                Accessible.role: Accessible.Indicator
                Accessible.name: Texts.get("sidebarPin", "Pin")
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            IconGlyph {
                symbol: "bubble.left"
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.iconFont
            }
            SafeLabel {
                objectName: "projectInfoCounts"
                Layout.fillWidth: true
                text: card.info.counts || ""
                font.pixelSize: SidebarStyle.rowFont
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        ListView {
            id: folderList
            objectName: "projectInfoFolders"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(22 * count, 176)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: card.folders
            ScrollBar.vertical: ScrollBar {
                policy: folderList.contentHeight > folderList.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("sidebarSourceFolders", "Source folders")
            delegate: AbstractButton {
                id: folderButton
                required property var modelData
                width: folderList.width
                height: 22
                hoverEnabled: true
                contentItem: RowLayout {
                    spacing: 6
                    IconGlyph {
                        symbol: "folder"
                        color: AppPalette.muted
                        font.pixelSize: SidebarStyle.iconFont
                    }
                    Text {
                        Layout.fillWidth: true
                        text: folderButton.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: AppPalette.text
                        font.pixelSize: SidebarStyle.rowFont
                        Accessible.ignored: true
                    }
                }
                background: Item {}
                onClicked: card.viewState.revealProject(card.path)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.onPressAction: clicked()
                SafeToolTip {
                    visible: folderButton.hovered
                    text: folderButton.modelData.path
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        SafeButton {
            objectName: "projectInfoEdit"
            text: Texts.get("sidebarEditProject", "Edit project")
            flat: true
            onClicked: card.edit()
        }
    }
}
