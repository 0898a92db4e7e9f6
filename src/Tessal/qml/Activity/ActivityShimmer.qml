import QtQuick
import Tessal

// A soft band of light that sweeps over `source` (a text) from left to right every 2.2
// seconds while `active`. Lay it over the text with the same geometry. While inactive,
// or when the desktop asks for less motion, nothing exists: no band, no animation. The
// band is a plain gradient clipped to the text's box, so that it draws the same with
// every renderer and needs no shader. It takes no pointer events and is not read by
// screen readers.
Item {
    id: shimmer

    property Item source
    property bool active: false
    readonly property bool running: active && Motion.enabled && source !== null

    Accessible.ignored: true
    enabled: false

    Loader {
        objectName: "shimmerBand"
        anchors.fill: parent
        active: shimmer.running
        sourceComponent: Item {
            id: sweep
            clip: true
            // The band, 0.55 of the width, from wholly before the text to wholly past it.
            Rectangle {
                width: sweep.width * 0.55
                height: sweep.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.18) }
                    GradientStop { position: 1; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0) }
                }
                NumberAnimation on x {
                    from: -0.55 * sweep.width
                    to: sweep.width
                    duration: 2200
                    loops: Animation.Infinite
                    running: true
                }
            }
        }
    }
}
