import QtQuick
import Tessal

// One row of the composer's model menu, as the application model lists it: a section
// heading or a line of text (shown, never chosen), a separator, a choice with its
// checkmark, or the row that opens a submenu. A plain item rather than a MenuItem, so
// that a long list creates only the rows it shows. Every text is plain; what a choice
// does is decided by the application model.
Item {
    id: row

    property var entry: ({})
    // Lines of text wrap at this width (the features submenu); 0 keeps one line.
    property real wrapWidth: 0
    // The keyboard's current row.
    property bool highlighted: false
    signal chosen(string kind, string value)
    // The pointer moved onto a row that can be chosen.
    signal hovered()

    readonly property string kind: entry.kind || ""
    readonly property string text: entry.text || ""
    readonly property bool isSeparator: kind === "separator"
    readonly property bool isHeading: kind === "heading"
    readonly property bool isLine: kind === "text"
    readonly property bool opensSubmenu: kind === "submenu"
    readonly property bool showsCheck: entry.checkable === true
    readonly property bool selectable: entry.enabled === true && !isSeparator && !isHeading && !isLine

    function activate() {
        if (row.selectable)
            row.chosen(row.kind, row.entry.value || "")
    }

    objectName: "modelMenuEntry"
    enabled: selectable
    implicitWidth: isSeparator ? 0 : 24 + (showsCheck ? 22 : 0) + (opensSubmenu ? 20 : 0)
                                 + (wrapWidth > 0 ? Math.min(label.implicitWidth, wrapWidth)
                                                  : Math.min(label.implicitWidth, 480))
    implicitHeight: isSeparator ? 9 : Math.max(28, label.implicitHeight + 12)

    Rectangle {
        anchors.fill: parent
        visible: row.selectable && (row.highlighted || pointer.containsMouse)
        radius: 4
        color: AppPalette.selection
    }
    Rectangle {
        visible: row.isSeparator
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        height: 1
        color: AppPalette.border
    }
    IconGlyph {
        visible: row.showsCheck && row.entry.checked === true
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        symbol: "checkmark"
        font.pixelSize: 14
    }
    Text {
        id: label
        visible: !row.isSeparator
        anchors.left: parent.left
        anchors.leftMargin: row.showsCheck ? 34 : 12
        anchors.right: parent.right
        anchors.rightMargin: row.opensSubmenu ? 32 : 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        font.pixelSize: 13
        font.weight: row.isHeading ? Font.DemiBold : Font.Normal
        wrapMode: row.wrapWidth > 0 ? Text.Wrap : Text.NoWrap
        elide: row.wrapWidth > 0 ? Text.ElideNone : Text.ElideRight
        color: row.isHeading ? AppPalette.muted : (row.selectable || row.isLine) ? AppPalette.text : AppPalette.muted
        Accessible.ignored: true
    }
    IconGlyph {
        visible: row.opensSubmenu
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        symbol: "chevron.right"
        font.pixelSize: 13
        color: AppPalette.muted
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        enabled: row.selectable
        onContainsMouseChanged: if (containsMouse) row.hovered()
        onClicked: row.activate()
    }

    Accessible.role: isSeparator ? Accessible.Separator
                     : (isHeading || isLine) ? Accessible.StaticText : Accessible.MenuItem
    Accessible.name: text
    Accessible.description: entry.toolTip || ""
    Accessible.focusable: selectable
    Accessible.focused: highlighted
    Accessible.checkable: showsCheck
    Accessible.checked: showsCheck && entry.checked === true
    Accessible.onPressAction: activate()
}
