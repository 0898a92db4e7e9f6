import QtQuick
import QtQuick.Controls.Basic
import Tessal

// One entry of the composer's model menu, as the application model lists it: a section
// heading or a line of text (shown, never chosen), a separator, or a choice with its
// checkmark. Every text is plain; what a choice does is decided by the application model.
MenuItem {
    id: control

    property var entry: ({})
    // Lines of text wrap at this width (the features submenu); 0 keeps one line.
    property real wrapWidth: 0
    signal chosen(string kind, string value)

    readonly property string kind: entry.kind || ""
    readonly property bool isSeparator: kind === "separator"
    readonly property bool isHeading: kind === "heading"
    readonly property bool isLine: kind === "text"
    readonly property bool showsCheck: entry.checkable === true

    objectName: "modelMenuEntry"
    text: entry.text || ""
    enabled: entry.enabled === true && !isSeparator && !isHeading && !isLine
    font.pixelSize: 13
    font.weight: isHeading ? Font.DemiBold : Font.Normal
    leftPadding: 12
    rightPadding: 12
    topPadding: isSeparator ? 4 : 6
    bottomPadding: isSeparator ? 4 : 6

    contentItem: Item {
        implicitWidth: control.isSeparator ? 0
                       : (control.showsCheck ? 22 : 0)
                         + (control.wrapWidth > 0 ? Math.min(label.implicitWidth, control.wrapWidth)
                                                  : Math.min(label.implicitWidth, 480))
        implicitHeight: control.isSeparator ? 1 : label.implicitHeight

        Rectangle {
            visible: control.isSeparator
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: AppPalette.border
        }
        IconGlyph {
            id: check
            visible: control.showsCheck && control.entry.checked === true
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            symbol: "checkmark"
            font.pixelSize: 14
        }
        Text {
            id: label
            visible: !control.isSeparator
            anchors.left: parent.left
            anchors.leftMargin: control.showsCheck ? 22 : 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            wrapMode: control.wrapWidth > 0 ? Text.Wrap : Text.NoWrap
            elide: control.wrapWidth > 0 ? Text.ElideNone : Text.ElideRight
            color: control.isHeading ? AppPalette.muted
                   : (control.enabled || control.isLine) ? AppPalette.text : AppPalette.muted
            Accessible.ignored: true
        }
    }

    background: Rectangle {
        implicitWidth: control.isSeparator ? 0 : 200
        implicitHeight: control.isSeparator ? 9 : 28
        radius: 4
        color: !control.isSeparator && (control.down || control.highlighted) ? AppPalette.selection : "transparent"
    }

    onTriggered: chosen(kind, entry.value || "")

    Accessible.role: isSeparator ? Accessible.Separator : (isHeading || isLine ? Accessible.StaticText
                                                                               : Accessible.MenuItem)
    Accessible.name: text
    Accessible.description: entry.toolTip || ""
    Accessible.checkable: showsCheck
    Accessible.checked: showsCheck && entry.checked === true
    Accessible.onPressAction: {
        if (!enabled)
            return
        const owner = menu
        triggered()
        if (owner)
            owner.dismiss()
    }
}
