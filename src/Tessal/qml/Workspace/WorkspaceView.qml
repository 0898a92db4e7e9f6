import QtQuick
import QtQuick.Layouts
import Tessal

// The workspace: the tab strip and browser chrome (only while a website, page or home
// tab is selected) above the selected tab's content, whose conversation tab is the
// conversation workspace.
ColumnLayout {
    id: view

    property AppCommands commands: AppCommands {}
    readonly property QtObject presentation: App.workspaceTabs
    readonly property bool showsChrome: presentation !== null && presentation.selectedKind !== "conversation"

    spacing: 0

    WorkspaceTabBar {
        objectName: "workspaceTabBar"
        Layout.fillWidth: true
        visible: view.showsChrome
        presentation: view.presentation
    }
    WorkspaceAddressBar {
        objectName: "workspaceAddressBar"
        Layout.fillWidth: true
        visible: view.showsChrome
        presentation: view.presentation
        browser: view.presentation && view.presentation.selectedKind === "website" ? view.presentation.selectedBrowser
                                                                                   : null
    }
    WorkspaceTabContent {
        objectName: "workspaceTabContent"
        Layout.fillWidth: true
        Layout.fillHeight: true
        presentation: view.presentation

        conversation: ConversationWorkspace {
            anchors.fill: parent
            commands: view.commands
        }
    }
}
