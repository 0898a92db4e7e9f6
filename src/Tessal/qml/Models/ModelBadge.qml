import QtQuick
import Tessal

// The small tag of the model manager ("Selected", "Manual only", "Recommended to try",
// "Chat helper"): 8-pixel semibold text in `tint` on the same colour at 9 %.
Rectangle {
    id: badge

    property string text
    property color tint: AppPalette.accent

    objectName: "modelBadge"
    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 10
    radius: 4
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.09)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !visible

    SafeLabel {
        id: label
        anchors.centerIn: parent
        text: badge.text
        font.pixelSize: 8
        font.weight: Font.DemiBold
        color: badge.tint
        Accessible.ignored: true
    }
}
