pragma Singleton
import QtQuick

// The fixed dark colours of the theme: the design's Palette (QtQuick has a type of that
// name). The accent is a light neutral grey with dark text on it; the blue tones are
// controlAccent and diffHunk.
QtObject {
    readonly property color canvas: Qt.rgba(24 / 255, 24 / 255, 24 / 255, 1)
    readonly property color sidebar: Qt.rgba(20 / 255, 20 / 255, 20 / 255, 1)
    readonly property color surface: Qt.rgba(35 / 255, 35 / 255, 35 / 255, 1)
    readonly property color field: Qt.rgba(45 / 255, 45 / 255, 45 / 255, 1)
    readonly property color raised: Qt.rgba(54 / 255, 54 / 255, 54 / 255, 1)
    readonly property color border: Qt.rgba(1, 1, 1, 0.084)
    readonly property color selection: Qt.rgba(1, 1, 1, 0.052)
    readonly property color text: Qt.rgba(223 / 255, 223 / 255, 223 / 255, 1)
    readonly property color muted: Qt.rgba(1, 1, 1, 0.498)
    readonly property color accent: text
    readonly property color onAccent: field
    readonly property color controlAccent: Qt.rgba(51 / 255, 156 / 255, 255 / 255, 1)
    readonly property color success: Qt.rgba(64 / 255, 201 / 255, 119 / 255, 1)
    readonly property color warning: Qt.rgba(255 / 255, 133 / 255, 73 / 255, 1)
    readonly property color danger: Qt.rgba(255 / 255, 103 / 255, 100 / 255, 1)
    readonly property color diffAdded: Qt.rgba(64 / 255, 201 / 255, 119 / 255, 1)
    readonly property color diffRemoved: Qt.rgba(250 / 255, 66 / 255, 62 / 255, 1)
    readonly property color diffHunk: Qt.rgba(131 / 255, 195 / 255, 255 / 255, 1)
    readonly property color terminal: canvas
    readonly property color codeText: text
}
