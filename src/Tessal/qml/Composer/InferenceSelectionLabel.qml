import QtQuick
import QtQuick.Layouts
import Tessal

// The capsule that names the inference choice: a bolt, the model text, the effort title,
// a "Fast" badge while the fast speed is in effect, and a chevron that turns over while
// the owner's popover is open. Its natural width holds all of them; given less, it drops
// the effort title (the popover and the button's description name the effort), then cuts
// the model text at its end ("Auto · " and the name's start stay, which say what the
// choice is; a middle cut took both), down to its first three characters. It reacts to
// nothing itself; the owning button takes the clicks and gives the width.
Rectangle {
    id: label
    objectName: "inferenceSelectionLabel"

    property string modelName
    property string effortTitle
    property bool fast: false
    property string fastTitle: "Fast"
    property bool expanded: false

    // The insets, the symbols, the badge and the spacing around the model text: what never
    // gives way.
    readonly property real fixedWidth: row.anchors.leftMargin + row.anchors.rightMargin + bolt.implicitWidth
                                       + chevron.implicitWidth + 2 * row.spacing
                                       + (badge.visible ? badge.implicitWidth + row.spacing : 0)
    readonly property real effortWidth: effortTitle.length > 0 ? effort.implicitWidth + row.spacing : 0
    readonly property real naturalWidth: compactWidth + effortWidth
    readonly property real compactWidth: fixedWidth + modelText.implicitWidth
    readonly property real leastWidth: fixedWidth + Math.min(modelText.implicitWidth, leastName.advanceWidth)
    readonly property bool showsEffort: effortTitle.length > 0 && width >= naturalWidth - 0.5
    readonly property int animationDuration: Motion.enabled ? 220 : 0

    implicitWidth: naturalWidth
    implicitHeight: 28
    radius: height / 2
    color: AppPalette.field

    TextMetrics {
        id: leastName
        font: modelText.font
        text: label.modelName.slice(0, 3) + "…"
    }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8

        IconGlyph {
            id: bolt
            objectName: "inferenceBolt"
            symbol: "bolt.fill"
            font.pixelSize: 13
            color: AppPalette.text
        }
        Text {
            id: modelText
            objectName: "inferenceModelName"
            // What the row leaves it; the label is never narrower than its least width.
            Layout.preferredWidth: Math.max(0, label.width - label.fixedWidth - (effort.visible ? label.effortWidth : 0))
            text: label.modelName
            textFormat: Text.PlainText
            IsolatedText.active: true
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: AppPalette.text
            Accessible.ignored: true
        }
        Text {
            id: effort
            objectName: "inferenceEffortTitle"
            visible: label.showsEffort
            text: label.effortTitle
            textFormat: Text.PlainText
            IsolatedText.active: true
            font.pixelSize: 12
            color: AppPalette.muted
            Accessible.ignored: true
            Behavior on text {
                SequentialAnimation {
                    NumberAnimation { target: effort; property: "opacity"; to: 0; duration: label.animationDuration / 2 }
                    PropertyAction {}
                    NumberAnimation { target: effort; property: "opacity"; to: 1; duration: label.animationDuration / 2 }
                }
            }
        }
        Text {
            id: badge
            objectName: "inferenceFastBadge"
            visible: opacity > 0
            opacity: label.fast ? 1 : 0
            text: label.fastTitle
            textFormat: Text.PlainText
            IsolatedText.active: true
            font.pixelSize: 12
            color: App.colors ? App.colors.effortAccent : AppPalette.warning
            Accessible.ignored: true
            Behavior on opacity {
                NumberAnimation { duration: label.animationDuration }
            }
        }
        IconGlyph {
            id: chevron
            objectName: "inferenceChevron"
            symbol: "chevron.down"
            font.pixelSize: 14
            color: AppPalette.muted
            rotation: label.expanded ? 180 : 0
            Behavior on rotation {
                NumberAnimation { duration: label.animationDuration }
            }
        }
    }
}
