import QtQuick

// A small turning mark for work under way, in place of the style's busy indicator. Its
// turn is stepped by the animation timer; the style's indicator asks for its next frame
// from each frame it draws, and with the software renderer, which has no display rate to
// wait for, that redraws the whole window as often as the platform allows.
Item {
    id: spinner

    property bool running: true
    property color color: AppPalette.muted
    // Room around the mark inside the item's size.
    property real padding: 0
    readonly property bool turning: turn.running

    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.Indicator

    Rectangle {
        anchors.fill: parent
        anchors.margins: spinner.padding
        radius: width / 2
        color: "transparent"
        border.width: Math.max(1.5, width / 8)
        border.color: Qt.rgba(spinner.color.r, spinner.color.g, spinner.color.b, 0.25)
    }

    Item {
        anchors.fill: parent
        anchors.margins: spinner.padding
        Rectangle {
            width: Math.max(3, parent.width / 4)
            height: width
            radius: width / 2
            x: (parent.width - width) / 2
            color: spinner.color
        }
        NumberAnimation on rotation {
            id: turn
            running: spinner.running && spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
