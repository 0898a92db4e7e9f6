import QtQuick
import Qt5Compat.GraphicalEffects
import Tessal

// A soft band of light that sweeps over the glyphs of `source` (a text) from left to
// right every 2.2 seconds while `active`. Lay it over the text with the same geometry.
// While inactive, or when the desktop asks for less motion, nothing exists: no layer, no
// animation. It takes no pointer events and is not read by screen readers. The software
// renderer has no shaders to mask with: there a faint band of the same light sweeps over
// the text's box instead.
Item {
    id: shimmer

    property Item source
    property bool active: false
    readonly property bool running: active && Motion.enabled && source !== null
    readonly property bool softwareRenderer: GraphicsInfo.api === GraphicsInfo.Software

    Accessible.ignored: true
    enabled: false

    Loader {
        objectName: "shimmerPlainBand"
        anchors.fill: parent
        active: shimmer.running && shimmer.softwareRenderer
        sourceComponent: Item {
            id: plainSweep
            clip: true
            Rectangle {
                width: plainSweep.width * 0.55
                height: plainSweep.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.18) }
                    GradientStop { position: 1; color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0) }
                }
                NumberAnimation on x {
                    from: -0.55 * plainSweep.width
                    to: plainSweep.width
                    duration: 2200
                    loops: Animation.Infinite
                    running: true
                }
            }
        }
    }

    Loader {
        objectName: "shimmerBand"
        anchors.fill: parent
        active: shimmer.running && !shimmer.softwareRenderer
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
