import QtQuick
import Tessal

// The tile that stands for a plug-in: a paintbrush for Penpot, else a server rack, on a
// raised rounded square of 38 pixels (22 when compact). Decoration only.
Rectangle {
    property bool isPenpot: false
    property bool compact: false

    implicitWidth: compact ? 22 : 38
    implicitHeight: implicitWidth
    radius: 8
    color: AppPalette.raised
    Accessible.ignored: true

    IconGlyph {
        anchors.centerIn: parent
        symbol: parent.isPenpot ? "paintbrush.pointed" : "server.rack"
        font.pixelSize: parent.compact ? 11 : 18
    }
}
