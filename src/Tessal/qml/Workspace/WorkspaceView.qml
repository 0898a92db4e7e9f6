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

    // The strip, loaded while there is a tab beside the conversation (hidden, its chips
    // still reach a screen reader while the conversation is shown), and the address bar,
    // loaded while a tab other than the conversation is selected.
    LazyViewLoader {
        objectName: "workspaceTabBar"
        Layout.fillWidth: true
        visible: view.showsChrome
        active: view.presentation !== null && (view.showsChrome || view.presentation.tabRows.count > 1)
        viewFile: Qt.resolvedUrl("../Browser/WorkspaceTabBar.qml")
        properties: ({ presentation: view.presentation })
    }
    LazyViewLoader {
        id: addressBar
        objectName: "workspaceAddressBar"
        Layout.fillWidth: true
        visible: view.showsChrome
        active: view.showsChrome
        viewFile: Qt.resolvedUrl("WorkspaceAddressBar.qml")
        properties: ({ presentation: view.presentation })
        onLoaded: item.browser = Qt.binding(() => view.presentation && view.presentation.selectedKind === "website"
                                                ? view.presentation.selectedBrowser : null)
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
