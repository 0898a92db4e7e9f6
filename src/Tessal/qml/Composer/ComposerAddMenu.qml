import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The composer's "+" menu: attach folders and images, start a new task, open a project,
// and reach the model manager and the computer and browser controls. The attachment
// entries follow the application's gates and stay shown, dimmed, while refused.
IconButton {
    id: button

    readonly property var model: App.model
    readonly property var attachments: model ? model.attachments.state : null
    property bool isChat: false
    readonly property alias menu: menu

    objectName: "composerAddMenu"
    symbol: "plus"
    symbolSize: 18
    foreground: AppPalette.text
    toolTipText: Texts.get("workspaceAddActions", "Add actions")
    showsToolTip: !menu.visible
    Accessible.role: Accessible.ButtonMenu
    onClicked: menu.visible ? menu.close() : menu.open()

    SafeMenu {
        id: menu
        objectName: "composerAddActions"
        title: Texts.get("workspaceAddActions", "Add actions")
        y: -height - 4

        lazyItems: MenuItems {
            SafeMenuItem {
                objectName: "addMenuAttachFolder"
                text: Texts.get("folderAttachmentChooseFolder", "Attach a folder…")
                enabled: button.attachments !== null && button.attachments.canAttachFolders
                onTriggered: button.model.attachments.chooseFolderAttachment()
            }
            SafeMenuItem {
                objectName: "addMenuCaptureScreenshot"
                text: Texts.get("screenshotPickerTitle", "Capture a screenshot")
                enabled: button.attachments !== null && button.attachments.canAttachScreenshots
                onTriggered: button.model.attachments.openScreenshotPicker()
            }
            SafeMenuItem {
                objectName: "addMenuAttachImages"
                text: Texts.get("screenshotImportImages", "Attach images…")
                enabled: button.attachments !== null && button.attachments.canAttachScreenshots
                onTriggered: button.model.attachments.chooseScreenshotImages()
            }
            SafeMenuItem {
                objectName: "addMenuPasteImage"
                text: Texts.get("screenshotPasteImage", "Paste image")
                shortcutText: "Ctrl+Shift+V"
                enabled: button.attachments !== null && button.attachments.canAttachScreenshots
                onTriggered: button.model.attachments.pasteScreenshotImage()
            }
            MenuDivider {}
            SafeMenuItem {
                objectName: "addMenuNewTask"
                text: Texts.get("workspaceNewTask", "New task")
                onTriggered: if (!button.model.shuttingDown) button.model.conversations.newConversation()
            }
            SafeMenuItem {
                objectName: "addMenuOpenProject"
                visible: !button.isChat
                height: visible ? implicitHeight : 0
                text: Texts.get("workspaceOpenProject", "Open project")
                onTriggered: button.model.workspace.projects.chooseWorkspace()
            }
            MenuDivider {}
            SafeMenuItem {
                objectName: "addMenuManageModels"
                text: Texts.get("workspaceManageModels", "Manage Models…")
                onTriggered: button.model.navigation.showSetup = true
            }
            SafeMenuItem {
                objectName: "addMenuAdvancedTools"
                text: Texts.get("workspaceAdvancedTools", "Computer & browser controls…")
                onTriggered: button.model.navigation.showAutomation = true
            }
        }
    }
}
