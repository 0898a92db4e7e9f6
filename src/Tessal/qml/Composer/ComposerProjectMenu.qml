import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The composer's project button: it names the project the next message works on ("Open
// project", the project's name, or "name · folder" when the project has several source
// folders) and opens a menu of the project's source folders, the open one checked, and
// "Open project". It changes nothing itself: a folder item asks the application to open
// that folder, "Open project" asks for another folder.
SafeButton {
    id: button

    // {label, toolTip, projectPath, folders: [{path, label, checked, enabled}]}.
    property var menuState: ({label: "", toolTip: "", projectPath: "", folders: []})
    readonly property var folders: menuState.folders || []
    readonly property bool hasProject: (menuState.projectPath || "").length > 0
    readonly property alias menu: menu

    signal openFolder(string folder, string projectPath)
    signal chooseProject()

    objectName: "composerProjectMenu"
    text: menuState.label || ""
    font.pixelSize: 12
    leftPadding: 6
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    implicitWidth: Math.min(190, implicitContentWidth + leftPadding + rightPadding)
    toolTipText: menuState.toolTip || ""
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: Texts.get("sidebarSelectSourceFolder", "Select source folder")
    Accessible.description: text
    onClicked: menu.visible ? menu.close() : menu.open()

    background: Rectangle {
        radius: 6
        color: button.down || menu.visible ? AppPalette.field : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
    contentItem: Row {
        spacing: 5
        IconGlyph {
            id: icon
            symbol: "folder"
            font.pixelSize: 13
            color: AppPalette.text
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "composerProjectLabel"
            width: Math.min(implicitWidth, 190 - button.leftPadding - button.rightPadding - icon.width - 5)
            text: button.text
            textFormat: Text.PlainText
            IsolatedText.active: true
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: button.font
            color: AppPalette.text
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }

    SafeMenu {
        id: menu
        objectName: "composerProjectFolders"
        title: Texts.get("sidebarSelectSourceFolder", "Select source folder")
        y: -height - 4

        SafeMenuItem {
            objectName: "composerProjectHeading"
            visible: button.hasProject
            height: visible ? implicitHeight : 0
            enabled: false
            text: Texts.get("sidebarSourceFolders", "Source folders")
        }
        // The folder items go between the heading and the divider.
        MenuDivider {
            visible: button.hasProject
            height: visible ? implicitHeight : 0
        }
        SafeMenuItem {
            objectName: "composerOpenProject"
            text: Texts.get("workspaceOpenProject", "Open project")
            onTriggered: button.chooseProject()
        }
    }

    Instantiator {
        model: button.folders
        delegate: SafeMenuItem {
            required property var modelData
            objectName: "composerProjectFolder"
            text: modelData.label
            enabled: modelData.enabled === true
            checkable: true
            checked: modelData.checked === true
            // Checked only by the open folder, never by a click.
            onToggled: checked = Qt.binding(() => modelData.checked === true)
            onTriggered: button.openFolder(modelData.path, button.menuState.projectPath)
        }
        onObjectAdded: function (index, object) { menu.insertItem(index + 1, object) }
        onObjectRemoved: function (index, object) { menu.removeItem(object) }
    }
}
