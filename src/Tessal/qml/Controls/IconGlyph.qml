import QtQuick
import Tessal

// A symbol of the icon font by its name in Icons; decoration only, hidden from
// accessibility (the control that holds it carries the name).
Text {
    property string symbol

    text: Icons.glyph(symbol)
    textFormat: Text.PlainText
    font.family: Icons.family
    font.pixelSize: 17
    color: AppPalette.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
