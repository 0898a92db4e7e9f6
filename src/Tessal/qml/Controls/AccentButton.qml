import QtQuick
import Tessal

// The accent button style: dark semibold 12-pixel text on the light accent, 14 pixels of
// padding at the sides and 10 above and below, the fill at 70 % while pressed. Hover
// changes nothing; disabled draws at 40 %.
SafeButton {
    id: control

    foreground: AppPalette.onAccent
    font.pixelSize: 12
    font.weight: Font.DemiBold
    leftPadding: 14
    rightPadding: 14
    topPadding: 10
    bottomPadding: 10
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: 8
        color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, control.down ? 0.7 : 1)
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
}
