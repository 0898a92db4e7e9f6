import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The band under the input box in Agent and Plan: the project menu, the workspace files,
// the plug-ins page and the terminal output.
Rectangle {
    id: strip

    readonly property var model: App.model
    readonly property var navigation: model ? model.navigation : null
    readonly property var inspector: model ? model.workspace.inspector : null
    // The project menu's state, given by the composer.
    property var projectMenuState: ({label: "", toolTip: "", projectPath: "", folders: []})

    objectName: "composerContextStrip"
    implicitHeight: 40
    color: AppPalette.surface
    radius: 14
    // Square top corners over the round bottom ones.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: parent.radius
        color: parent.color
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
        spacing: 12

        ComposerProjectMenu {
            menuState: strip.projectMenuState
            onOpenFolder: function (folder, projectPath) {
                strip.model.workspace.projects.openSidebarProjectSourceFolder(folder, projectPath)
            }
            onChooseProject: strip.model.workspace.projects.chooseWorkspace()
        }
        IconButton {
            objectName: "contextStripFiles"
            symbol: "doc.on.doc"
            title: Texts.get("workspaceFiles", "Files")
            toolTipText: title
            // Drawn as its neighbour "Plugins" is: the open panel itself shows the state.
            foreground: AppPalette.text
            onClicked: {
                const files = 0
                if (strip.navigation.showWorkspace && strip.inspector.inspectorTab === files) {
                    strip.navigation.showWorkspace = false
                } else {
                    strip.inspector.inspectorTab = files
                    strip.navigation.showWorkspace = true
                }
            }
        }
        IconButton {
            objectName: "contextStripPlugins"
            symbol: "puzzlepiece.extension"
            title: Texts.get("workspacePlugins", "Plugins")
            toolTipText: title
            foreground: AppPalette.text
            onClicked: {
                strip.model.voice.end(true)
                strip.navigation.destination = Navigation.plugins
            }
        }
        Item { Layout.fillWidth: true }
        IconButton {
            objectName: "contextStripTerminal"
            symbol: "terminal"
            symbolSize: 14
            toolTipText: Texts.get("workspaceToggleTerminal", "Toggle terminal output")
            foreground: strip.inspector && strip.inspector.showTerminal ? AppPalette.text : AppPalette.muted
            onClicked: strip.inspector.showTerminal = !strip.inspector.showTerminal
        }
    }
}
