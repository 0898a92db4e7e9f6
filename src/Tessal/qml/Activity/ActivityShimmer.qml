import QtQuick
import Qt5Compat.GraphicalEffects
import Tessal

// A soft band of light that sweeps over the glyphs of `source` (a text) from left to
// right every 2.2 seconds while `active`. Lay it over the text with the same geometry.
// While inactive, or when the desktop asks for less motion, nothing exists: no layer, no
// animation. It takes no pointer events and is not read by screen readers.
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
            // The band, 0.55 of the width, from wholly before the text to wholly past it.
            Item {
                id: band
                anchors.fill: parent
                visible: false
                LinearGradient {
                    id: gradient
                    width: sweep.width * 0.55
                    height: sweep.height
                    start: Qt.point(0, 0)
                    end: Qt.point(width, 0)
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0) }
                        GradientStop { position: 0.5; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.65) }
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
            ShaderEffectSource {
                id: mask
                anchors.fill: parent
                sourceItem: shimmer.source
                hideSource: false
                visible: false
            }
            OpacityMask {
                anchors.fill: parent
                source: band
                maskSource: mask
            }
        }
    }
}
