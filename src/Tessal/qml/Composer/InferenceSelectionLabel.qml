import QtQuick
import QtQuick.Layouts
import Tessal

// The capsule that names the inference choice: a bolt, the model text, the effort title,
// a "Fast" badge while the fast speed is in effect, and a chevron that turns over while
// the owner's popover is open. At its natural width when that fits `availableWidth`,
// otherwise at `availableWidth` (at most 300 pixels, and never less than its parts but
// the model text need) with the model text cut at its end ("Auto · " and the
// name's start stay, which say what the choice is; a middle cut took both). It reacts to
// nothing itself; the owning button takes the clicks.
Rectangle {
    id: label

    property string modelName
    property string effortTitle
    property bool fast: false
    property string fastTitle: "Fast"
    property bool expanded: false
    property real availableWidth: Number.POSITIVE_INFINITY

    readonly property real naturalWidth: row.implicitWidth + 28
    readonly property bool capped: naturalWidth > availableWidth
    readonly property int animationDuration: Motion.enabled ? 220 : 0

    // Everything but the model text, which alone gives way.
    readonly property real leastWidth: naturalWidth - modelText.implicitWidth
    implicitWidth: capped ? Math.max(leastWidth, Math.min(300, availableWidth)) : naturalWidth
    implicitHeight: 28
    radius: height / 2
    color: AppPalette.field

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
            Layout.fillWidth: true
            Layout.minimumWidth: 0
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
