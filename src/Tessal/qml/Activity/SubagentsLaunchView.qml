import QtQuick
import Tessal

// The helper tasks a run started, one line each: "Scout started working" (shimmering
// while it works), or the name and "Stopped" or "Failed". A line opens the activity panel
// on that helper through `open`.
Column {
    id: card

    // [{id, name, text, started, working, failed}].
    property var subagents: []

    signal open(string subagentID)

    spacing: 6
    topPadding: 2
    bottomPadding: 2

    Repeater {
        model: card.subagents
        delegate: SafeButton {
            id: line
            required property var modelData
            readonly property color tint: modelData.failed ? AppPalette.warning : AppPalette.muted
            objectName: "subagentLine"
            width: card.width
            flat: true
            padding: 0
            text: modelData.started ? modelData.text : modelData.name + " " + modelData.text
            toolTipText: Texts.get("trackingViewActivity", "View activity")
            Accessible.description: toolTipText
            background: Item {}
            onClicked: card.open(modelData.id)
            contentItem: Row {
                spacing: 8
                IconGlyph {
                    width: 15
                    symbol: "person.2"
                    font.pixelSize: 12
                    color: line.tint
                }
                Item {
                    visible: line.modelData.started
                    width: visible ? line.width - 23 : 0
                    height: startedText.implicitHeight
                    Text {
                        id: startedText
                        width: parent.width
                        text: line.modelData.text
                        textFormat: Text.PlainText
                        IsolatedText.active: true
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: line.tint
                        Accessible.ignored: true
                    }
                    ActivityShimmer {
                        anchors.fill: startedText
                        source: startedText
                        active: line.modelData.working === true
                    }
                }
                Text {
                    visible: !line.modelData.started
                    width: visible ? Math.min(implicitWidth, line.width - 100) : 0
                    text: line.modelData.name
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: line.tint
                    Accessible.ignored: true
                }
                Text {
                    visible: !line.modelData.started
                    text: line.modelData.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    font.pixelSize: 13
                    color: line.tint
                    Accessible.ignored: true
                }
            }
        }
    }
}
