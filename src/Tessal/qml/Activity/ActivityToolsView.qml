import QtQuick
import Tessal

// One group of consecutive tool uses in a reply's digest: a header button with the
// group's sentence ("Read files, ran commands") that unfolds one row per tool use. The
// sentence shimmers while the group holds the log's newest entry. A row opens the
// activity panel on its entry through `inspect`.
Column {
    id: group

    // {id, summary, isCurrent, entries: [{id, title, toolTip, symbol}]}.
    property var block: ({})
    property bool isExpanded: false

    signal inspect(string entryID)
    signal toggled(bool expanded)

    spacing: 6

    SafeButton {
        id: header
        objectName: "activityToolsHeader"
        width: parent.width
        flat: true
        padding: 0
        topPadding: 2
        bottomPadding: 2
        text: group.block.summary || ""
        // The group's state, "expanded" or "collapsed": AT-SPI has no text value for a
        // button, so it is the first line of the description, the hint the second.
        readonly property string stateText: group.isExpanded ? Texts.get("appActivityExpanded", "expanded")
                                                             : Texts.get("appActivityCollapsed", "collapsed")
        toolTipText: group.isExpanded ? Texts.get("appActivityHideDetails", "Hide activity details")
                                      : Texts.get("appActivityShowDetails", "Show activity details")
        Accessible.description: stateText + "\n" + toolTipText
        Accessible.role: Accessible.Button
        onClicked: group.toggled(!group.isExpanded)
        background: Item {}
        contentItem: Row {
            spacing: 8
            IconGlyph {
                symbol: "wrench"
                font.pixelSize: 12
                color: AppPalette.muted
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                width: Math.min(summaryText.implicitWidth, header.width - 40)
                height: summaryText.implicitHeight
                Text {
                    id: summaryText
                    width: parent.width
                    text: header.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: AppPalette.muted
                    Accessible.ignored: true
                }
                ActivityShimmer {
                    anchors.fill: summaryText
                    source: summaryText
                    active: group.block.isCurrent === true
                }
            }
            IconGlyph {
                symbol: group.isExpanded ? "chevron.down" : "chevron.right"
                font.pixelSize: 9
                color: AppPalette.muted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Loader {
        width: parent.width
        active: group.isExpanded
        visible: active
        sourceComponent: Column {
            spacing: 6
            Repeater {
                model: group.block.entries || []
                delegate: SafeButton {
                    id: entryRow
                    required property var modelData
                    objectName: "activityToolRow"
                    width: group.width
                    flat: true
                    padding: 0
                    topPadding: 2
                    bottomPadding: 2
                    text: modelData.title
                    toolTipText: modelData.toolTip
                    background: Item {}
                    onClicked: group.inspect(modelData.id)
                    contentItem: Row {
                        spacing: 8
                        IconGlyph {
                            width: 15
                            symbol: entryRow.modelData.symbol
                            font.pixelSize: 12
                            color: AppPalette.muted
                        }
                        Text {
                            width: entryRow.width - 23
                            text: entryRow.text
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: AppPalette.muted
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
