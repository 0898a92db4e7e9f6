import QtQuick
import QtQuick.Layouts
import Tessal

// The page beside the rail for the plug-ins and workspace destinations: the customise
// sidebar, a rule and the plug-ins page; or the project sidebar beside the workspace.
Loader {
    id: content

    property AppCommands commands: AppCommands {}
    property bool isWorkspaceInspectorVisible: false
    readonly property var navigation: App.model ? App.model.appNavigation : null

    sourceComponent: navigation && navigation.destination === Navigation.plugins ? pluginsPage : workspacePage

    Component {
        id: pluginsPage
        RowLayout {
            id: pluginsRow
            // "plugins" or "skills": which page fills the area beside the sidebar.
            property string section: "plugins"
            spacing: 0
            // Where the customise sidebar (plug-ins and skills sections) goes; until then
            // two section buttons.
            Rectangle {
                objectName: "customizeSidebar"
                Layout.preferredWidth: 250
                Layout.fillHeight: true
                color: AppPalette.surface
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 4
                    QuietButton {
                        Layout.fillWidth: true
                        text: Texts.get("pluginsTitle", "Plugins")
                        foreground: pluginsRow.section === "plugins" ? AppPalette.text : AppPalette.muted
                        onClicked: pluginsRow.section = "plugins"
                    }
                    QuietButton {
                        Layout.fillWidth: true
                        text: Texts.get("skillsTitle", "Skills")
                        foreground: pluginsRow.section === "skills" ? AppPalette.text : AppPalette.muted
                        onClicked: pluginsRow.section = "skills"
                    }
                }
            }
            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: AppPalette.border
            }
            // The plug-ins page, or the skills browser for the skills section.
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: pluginsRow.section === "skills" ? skillsPage : pluginsPlaceholder
            }
            Component {
                id: skillsPage
                SkillsBrowserView {}
            }
            Component {
                id: pluginsPlaceholder
                PlaceholderPage {
                    objectName: "pluginsPage"
                    text: Texts.get("pluginsTitle", "Plugins")
                }
            }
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
