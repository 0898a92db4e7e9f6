import QtQuick
import Tessal

// A button of the navigation rail: its symbol in a 36-pixel square, text-coloured when
// selected and at 70 % otherwise, a rounded selection fill while selected and the row
// hover fill under the pointer. Its title is its tool tip and accessible name.
SafeButton {
    id: control

    property string symbol
    property bool selected: false
    // Whether the button ever shows a selection (the Manage models button never does).
    property bool selectable: true
    property int iconWeight: Font.Normal

    toolTipText: text
    // Beside the rail, not over its neighbours.
    toolTipBeside: true
    implicitWidth: 36
    implicitHeight: 36
    padding: 0

    contentItem: IconGlyph {
        symbol: control.symbol
        font.pixelSize: 17
        font.weight: control.iconWeight
        color: control.selected ? AppPalette.text : Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.7)
    }

    background: Item {
        implicitWidth: 36
        implicitHeight: 36
        // The row background: the hover fill.
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: control.hovered ? AppPalette.selection : "transparent"
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: control.selected ? AppPalette.selection : "transparent"
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: control.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
    }

    Accessible.role: Accessible.Button
    Accessible.selectable: selectable
    Accessible.selected: selectable && selected
}
