import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One recently opened page, file or website: its symbol, title and kind, and the time of
// day it was opened. A button: pressing it opens the item; its context menu removes it.
AbstractButton {
    id: row

    required property QtObject presentation
    // {id, kind ("page", "file" or "link"), title, url, kindLabel, help}
    required property var item

    signal removeRequested

    readonly property string kindLabel: item.kindLabel
    // A website's tool tip says where it goes, as the address field shows an address.
    readonly property string helpText: item.kind === "link" ? LinkAddress.shown(item.url || "") : item.help
    readonly property string openedTime: App.localization && presentation
        ? presentation.recentTime(item.id, App.localization.localeName) : ""

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 14
    Accessible.role: Accessible.Button
    Accessible.name: item.title
    Accessible.description: kindLabel + ", " + openedTime
    Accessible.onPressAction: clicked()

    contentItem: RowLayout {
        spacing: 14
        IconGlyph {
            Layout.preferredWidth: 18
            symbol: row.item.kind === "page" ? "doc.badge.plus" : row.item.kind === "file" ? "doc.on.doc" : "globe"
            color: AppPalette.controlAccent
            font.pixelSize: 15
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "recentTitle"
                Layout.fillWidth: true
                text: row.item.title
                textFormat: Text.PlainText
                IsolatedText.active: true
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppPalette.text
                font.pixelSize: 13
                Accessible.ignored: true
            }
            Text {
                objectName: "recentKind"
                text: row.kindLabel
                textFormat: Text.PlainText
                IsolatedText.active: true
                color: AppPalette.muted
                font.pixelSize: 11
                Accessible.ignored: true
            }
        }
        Text {
            text: row.openedTime
            textFormat: Text.PlainText
            color: AppPalette.muted
            font.pixelSize: 11
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        color: row.down ? AppPalette.raised : "transparent"
        radius: 10
        border.width: row.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    Loader {
        active: row.hovered
        sourceComponent: SafeToolTip {
            objectName: "recentRowToolTip"
            text: row.helpText
            visible: true
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    Keys.onMenuPressed: menu.popup()
    SafeMenu {
        id: menu
        SafeMenuItem {
            objectName: "recentRemove"
            text: Texts.get("toolsRemove", "Remove")
            onTriggered: row.removeRequested()
        }
    }
}
