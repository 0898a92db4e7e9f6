import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The project inspector beside the conversation: the tab picker ("Files", "Changes" or
// "Changes 3", "Activity") and the refresh button above either the invitation to open a
// project or the selected tab's content. The selected tab lives in the inspector state
// (through `view`); a press asks for another with `tabChosen`.
Rectangle {
    id: inspector
    objectName: "projectInspector"

    readonly property var model: App.model
    // The inspector's data (InspectorView); the shell also works without one.
    property var view: null
    property string tab: view ? view.tab : "Files"
    property int changeCount: view ? view.changeCount : 0
    readonly property bool hasProject: model !== null && model.workspace.state.workspacePath.length > 0
    signal tabChosen(string tab)
    onTabChosen: chosen => {
        if (view && chosen.length > 0)
            view.tab = chosen
    }

    // The tab of a raw value: exactly "Files", "Changes" or "Activity", else none.
    function parsedTab(raw) {
        return raw === "Files" || raw === "Changes" || raw === "Activity" ? raw : ""
    }

    color: Qt.rgba(AppPalette.sidebar.r, AppPalette.sidebar.g, AppPalette.sidebar.b, 0.65)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 13
            spacing: 8

            Row {
                id: tabs
                objectName: "inspectorTabs"
                spacing: 2
                Accessible.role: Accessible.PageTabList
                Accessible.name: Texts.get("appInspectorTitle", "Inspector")
                Repeater {
                    model: [{ tab: "Files", key: "appInspectorFiles", fallback: "Files" },
                            { tab: "Changes", key: "appInspectorChanges", fallback: "Changes" },
                            { tab: "Activity", key: "appInspectorActivity", fallback: "Activity" }]
                    delegate: SafeButton {
                        required property var modelData
                        readonly property bool selected: inspector.tab === modelData.tab
                        objectName: "inspectorTab" + modelData.tab
                        text: modelData.tab === "Changes" && inspector.changeCount > 0
                              ? Texts.get("appInspectorChangesCount", "Changes %d")
                                    .replace("%d", inspector.changeCount.toLocaleString(Texts.locale(), "f", 0))
                              : Texts.get(modelData.key, modelData.fallback)
                        font.pixelSize: 11
                        font.weight: selected ? Font.DemiBold : Font.Normal
                        foreground: selected ? AppPalette.text : AppPalette.muted
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 4
                        bottomPadding: 4
                        Accessible.role: Accessible.PageTab
                        Accessible.selected: selected
                        background: Rectangle {
                            implicitHeight: 24
                            radius: 5
                            color: parent.selected ? AppPalette.raised : "transparent"
                            border.width: parent.visualFocus ? 2 : 0
                            border.color: AppPalette.controlAccent
                        }
                        onClicked: {
                            inspector.tabChosen(inspector.parsedTab(modelData.tab))
                        }
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "inspectorRefresh"
                symbol: "arrow.clockwise"
                symbolSize: 13
                toolTipText: Texts.get("appInspectorRefresh", "Refresh project files and changes")
                onClicked: if (inspector.view) inspector.view.refresh()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: !inspector.hasProject ? invitation
                             : inspector.tab === "Changes" ? changesTab
                             : inspector.tab === "Activity" ? activityTab : filesTab
        }
    }

    Component {
        id: invitation
        Item {
            objectName: "inspectorInvitation"
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 50, 260)
                spacing: 12
                IconGlyph {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "folder"
                    font.pixelSize: 28
                    color: AppPalette.muted
                }
                SafeLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Texts.get("appInspectorOpenHint", "Open a project to inspect files and review changes.")
                    font.pixelSize: 11
                    color: AppPalette.muted
                }
                AccentButton {
                    objectName: "inspectorOpenProject"
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.get("appInspectorOpenProject", "Open project…")
                    onClicked: if (inspector.model) inspector.model.workspace.projects.chooseWorkspace()
                }
            }
        }
    }
    Component {
        id: filesTab
        ProjectFilesView {
            view: inspector.view
        }
    }
    Component {
        id: changesTab
        ProjectChangesView {
            changes: inspector.view ? inspector.view.changes : []
            selectedChangePath: inspector.view ? inspector.view.selectedChangePath : ""
            revertDisabled: !inspector.view || !inspector.view.canRevert
            onChangePicked: path => inspector.view.selectedChangePath = path
            onRevertRequested: path => inspector.view.revert(path)
        }
    }
    Component {
        id: activityTab
        ProjectActivityView {
            view: inspector.view
        }
    }
}
