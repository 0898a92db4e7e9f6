import QtQuick
import Tessal

// The small section label: `label` in upper case (in the interface language's rules),
// 10-pixel semibold monospaced letters 1.5 pixels apart, muted. Read aloud as written.
SafeLabel {
    property string label

    text: Texts.upperCase(label)
    font.family: "monospace"
    font.pixelSize: 10
    font.weight: Font.DemiBold
    font.letterSpacing: 1.5
    color: AppPalette.muted
    Accessible.name: label
}
