import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The Customize sidebar: the title, the "Plugins" and "Skills" sections, the saved
// connections in the model's order for quick selection (a green dot while connected),
// and "Back to workspace". It keeps no state: everything is the presentation's.
Rectangle {
    id: sidebar

    required property PluginsPresentation presentation

    color: AppPalette.sidebar

    component SectionButton: AbstractButton {
        id: button
        property string symbol
        property bool selected: false
        Layout.fillWidth: true
        padding: 12
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.onPressAction: if (enabled) clicked()
        contentItem: RowLayout {
            spacing: 8
            IconGlyph {
                symbol: button.symbol
                font.pixelSize: 14
                color: button.selected ? AppPalette.text : AppPalette.muted
            }
            SafeLabel {
                Layout.fillWidth: true
                text: button.text
                color: button.selected ? AppPalette.text : AppPalette.muted
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        background: Rectangle {
            radius: 8
            color: button.selected ? AppPalette.selection : "transparent"
            border.width: button.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 42
        anchors.bottomMargin: 18
        spacing: 28

        SafeLabel {
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            text: Texts.get("pluginsCustomize", "Customize")
            font.pixelSize: 16
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            SectionButton {
                objectName: "customizePlugins"
                text: Texts.get("pluginsTitle", "Plugins")
                symbol: "puzzlepiece.extension"
                selected: sidebar.presentation.section === 0
                onClicked: sidebar.presentation.showAll()
            }
            SectionButton {
                objectName: "customizeSkills"
                text: Texts.get("skillsTitle", "Skills")
                symbol: "square.stack.3d.up"
                selected: sidebar.presentation.section === 1
                onClicked: sidebar.presentation.section = 1
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            SafeLabel {
                Layout.leftMargin: 6
                text: Texts.get("pluginsInstalled", "Installed")
                font.pixelSize: 11
                color: AppPalette.muted
            }
            // An empty list says how to fill it instead of standing as a bare heading.
            SafeLabel {
                objectName: "customizeInstalledEmpty"
                Layout.fillWidth: true
                Layout.leftMargin: 6
                visible: installedList.count === 0
                text: Texts.get("pluginsInstalledEmpty", "No plugins yet. Add one from the catalog or with Add.")
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: AppPalette.muted
            }
            ListView {
                id: installedList
                objectName: "customizeInstalledList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 6
                boundsBehavior: Flickable.StopAtBounds
                model: sidebar.presentation.sidebarRows
                Accessible.name: Texts.get("pluginsInstalled", "Installed")
                delegate: AbstractButton {
                    id: row
                    required property string id
                    required property string name
                    required property bool isPenpot
                    required property bool connected
                    readonly property bool selected: sidebar.presentation.section === 0
                                                     && sidebar.presentation.selectedConnectionID === row.id
                    width: ListView.view.width
                    padding: 6
                    text: row.name
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: row.name
                    Accessible.onPressAction: if (enabled) clicked()
                    onClicked: sidebar.presentation.select(row.id)
                    contentItem: RowLayout {
                        spacing: 12
                        PluginAvatar {
                            compact: true
                            isPenpot: row.isPenpot
                        }
                        SafeLabel {
                            Layout.fillWidth: true
                            text: row.name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Accessible.ignored: true
                        }
                        Rectangle {
                            visible: row.connected
                            implicitWidth: 6
                            implicitHeight: 6
                            radius: 3
                            color: AppPalette.success
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: row.selected ? AppPalette.selection : "transparent"
                        border.width: row.visualFocus ? 2 : 0
                        border.color: AppPalette.controlAccent
                    }
                }
            }
        }
        SafeButton {
            objectName: "customizeBackToWorkspace"
            text: Texts.get("pluginsReturnToWorkspace", "Back to workspace")
            foreground: AppPalette.muted
            font.pixelSize: 11
            flat: true
            background: Item {}
            onClicked: if (App.model) App.model.navigation.destination = Navigation.workspace
        }
    }
}
