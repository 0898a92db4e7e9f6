import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One row of the connections list: the button that makes the connection active (a
// desktop or network symbol, the name over its detail, and the check of the active one
// or "Use"), then, for a saved connection only, Billing where its balance can be read,
// Edit and Remove. `row` is one entry of the model manager's connectionRows.
RowLayout {
    id: item

    property var row: ({})
    property bool canChange: false
    readonly property bool saved: (row.id || "").length > 0

    signal activate(string id)
    signal billing(string id)
    signal edit(string id)
    signal remove(string id, string name)

    objectName: "connectionRow"
    spacing: 10

    AbstractButton {
        id: main
        objectName: "connectionRowButton"
        Layout.fillWidth: true
        enabled: item.canChange
        focusPolicy: Qt.StrongFocus
        text: item.row.name || ""
        padding: 0
        contentItem: RowLayout {
            spacing: 11
            IconGlyph {
                Layout.preferredWidth: 24
                symbol: item.row.isLocal ? "desktopcomputer" : "network"
                font.pixelSize: 17
                color: AppPalette.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    Layout.fillWidth: true
                    text: item.row.name || ""
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    elide: Text.ElideRight
                    color: AppPalette.text
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    text: item.row.detail || ""
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: AppPalette.muted
                    font.pixelSize: 10
                    Accessible.ignored: true
                }
            }
            Item {
                Layout.minimumWidth: 6
            }
            IconGlyph {
                objectName: "activeConnectionMark"
                visible: item.row.isActive === true
                symbol: "checkmark.circle.fill"
                font.pixelSize: 16
                color: AppPalette.controlAccent
                Accessible.ignored: false
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.get("appSettingsActiveConnection", "Active connection")
            }
            Text {
                objectName: "useConnectionLabel"
                visible: item.row.isActive !== true
                text: Texts.get("appSettingsUse", "Use")
                textFormat: Text.PlainText
                IsolatedText.active: true
                color: AppPalette.accent
                font.pixelSize: 11
                Accessible.ignored: true
            }
        }
        background: Rectangle {
            radius: 6
            color: main.down ? AppPalette.raised : "transparent"
            border.width: main.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
        opacity: enabled ? 1 : 0.6
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.description: (item.row.detail || "") + " · "
                                + (item.row.isActive === true ? Texts.get("appSettingsActiveConnection", "Active connection")
                                                              : Texts.get("appSettingsUse", "Use"))
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: item.activate(item.row.id || "")
    }
    QuietButton {
        objectName: "connectionBilling"
        visible: item.saved && item.row.showsBilling === true
        Accessible.ignored: !visible
        text: Texts.get("billingTitle", "Billing")
        font.pixelSize: 11
        foreground: AppPalette.text
        onClicked: item.billing(item.row.id)
    }
    IconButton {
        objectName: "connectionEdit"
        visible: item.saved
        Accessible.ignored: !visible
        enabled: item.canChange
        symbol: "pencil"
        symbolSize: 14
        toolTipText: Texts.get("appSettingsEditConnection", "Edit %@").replace("%@", () => item.row.name || "")
        onClicked: item.edit(item.row.id)
    }
    IconButton {
        objectName: "connectionRemove"
        visible: item.saved
        Accessible.ignored: !visible
        enabled: item.canChange
        symbol: "trash"
        symbolSize: 14
        toolTipText: Texts.get("appSettingsRemoveConnection", "Remove %@").replace("%@", () => item.row.name || "")
        onClicked: item.remove(item.row.id, item.row.name || "")
    }
}
