import QtQuick
import QtQuick.Layouts
import Tessal

// The page beside the rail for the plug-ins and workspace destinations: the customise
// sidebar, a rule and the plug-ins page; or the project sidebar beside the workspace.
Loader {
    id: content

    property AppCommands commands: AppCommands {}
    property bool isWorkspaceInspectorVisible: false
    readonly property var navigation: App.model ? App.model.navigation : null

    sourceComponent: navigation && navigation.destination === Navigation.plugins ? pluginsPage : workspacePage

    // The one plug-ins state of the window: filter, search and selection survive a
    // departure from the destination and a return to it.
    readonly property PluginsPresentation pluginsPresentation: PluginsPresentation {
        connections: App.model ? App.model.integrations.mcpConnections : null
        workspace: App.model ? App.model.workspace.state : null
    }

    // The plug-ins page is loaded on first use.
    Component {
        id: pluginsPage
        LazyViewLoader {
            viewFile: Qt.resolvedUrl("../Plugins/PluginsDestination.qml")
            properties: ({ presentation: content.pluginsPresentation })
        }
    }

    Component {
        id: workspacePage
        WorkspaceSplitView {
            kind: "sidebar"
            isPresented: content.commands.showSidebar
            inspectorVisible: content.isWorkspaceInspectorVisible

            // The project sidebar, in the split of 220 to 480 pixels that starts at 300.
            panelContent: Rectangle {
                objectName: "projectSidebar"
                anchors.fill: parent
                color: AppPalette.surface

                SidebarView {
                    anchors.fill: parent
                }
            }

            WorkspaceView {
                anchors.fill: parent
                commands: content.commands
            }
        }
    }
}
