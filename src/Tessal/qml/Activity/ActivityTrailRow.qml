import QtQuick
import Tessal

// One row of an activity trail (ActivityTrailModel): the time of day where it changes, then an
// explanation as formatted text, or a status or tool line with its icon and a title that
// unfolds its detail as selectable plain text. For a ListView over the trail model, or a
// Repeater; `trail` is the model, to fold and unfold.
Column {
    id: row

    required property int index
    required property string entryID
    required property string kind
    required property string title
    required property string detail
    required property bool hasDetail
    required property string body
    required property string symbol
    required property string time
    required property bool expanded
    property var trail

    spacing: 6

    SafeLabel {
        visible: text.length > 0
        text: row.time
        font.pixelSize: 11
        color: AppPalette.muted
    }

    Loader {
        width: parent.width
        active: row.kind === "explanation"
        visible: active
        sourceComponent: Item {
            implicitHeight: prose.implicitHeight + 12
            MarkdownDocument {
                id: document
                content: row.body
            }
            MarkdownContent {
                id: prose
                y: 6
                width: parent.width
                document: document
            }
        }
    }

    Loader {
        width: parent.width
        active: row.kind !== "explanation"
        visible: active
        sourceComponent: Row {
            spacing: 8
            topPadding: 6
            bottomPadding: 6
            IconGlyph {
                width: 15
                symbol: row.symbol
                font.pixelSize: 12
                color: AppPalette.muted
            }
            Column {
                width: row.width - 23
                spacing: 6
                SafeButton {
                    id: disclosure
                    objectName: "trailEntryTitle"
                    width: parent.width
                    flat: true
                    padding: 0
                    enabled: row.hasDetail
                    text: row.title
                    Accessible.role: row.hasDetail ? Accessible.Button : Accessible.StaticText
                    Accessible.description: row.hasDetail ? (row.expanded ? Texts.get("appActivityExpanded", "expanded")
                                                                          : Texts.get("appActivityCollapsed", "collapsed"))
                                                          : ""
                    background: Item {}
                    onClicked: if (row.trail) row.trail.setExpanded(row.index, !row.expanded)
                    contentItem: Row {
                        spacing: 6
                        IconGlyph {
                            visible: row.hasDetail
                            symbol: row.expanded ? "chevron.down" : "chevron.right"
                            font.pixelSize: 9
                            color: AppPalette.muted
                            anchors.top: parent.top
                            anchors.topMargin: 3
                        }
                        Text {
                            width: disclosure.width - (row.hasDetail ? 15 : 0)
                            text: row.title
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: AppPalette.muted
                            Accessible.ignored: true
                        }
                    }
                }
                Loader {
                    width: parent.width
                    active: row.hasDetail && row.expanded
                    visible: active
                    sourceComponent: TextEdit {
                        objectName: "trailEntryDetail"
                        topPadding: 6
                        bottomPadding: 6
                        text: row.detail
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 11
                        color: AppPalette.muted
                        selectionColor: AppPalette.controlAccent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
