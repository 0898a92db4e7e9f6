import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One entry of an activity trail: its symbol, title and time; an explanation shows its
// text as Markdown, a tool or status entry with a detail folds it open below (the
// detail selectable plain text). The unfolded set lives in the trail model.
ColumnLayout {
    id: row

    required property int index
    required property string kind
    required property string title
    required property string detail
    required property bool hasDetail
    required property string body
    required property string symbol
    required property string time
    required property bool expanded
    property var trail: null

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        IconGlyph {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 14
            symbol: row.symbol
            font.pixelSize: 12
            color: AppPalette.muted
        }
        AbstractButton {
            id: fold
            Layout.fillWidth: true
            visible: row.kind !== "explanation"
            enabled: row.hasDetail
            focusPolicy: row.hasDetail ? Qt.StrongFocus : Qt.NoFocus
            onClicked: if (row.trail) row.trail.setExpanded(row.index, !row.expanded)
            Accessible.role: Accessible.Button
            Accessible.name: row.title
            Accessible.description: row.hasDetail ? (row.expanded ? "expanded" : "collapsed") : ""
            Accessible.onPressAction: clicked()
            background: Rectangle {
                color: "transparent"
                border.width: fold.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            contentItem: Text {
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: AppPalette.text
                Accessible.ignored: true
            }
        }
        Text {
            Layout.alignment: Qt.AlignTop
            text: row.time
            textFormat: Text.PlainText
            font.pixelSize: 9
            color: AppPalette.muted
            Accessible.ignored: true
        }
    }
    MarkdownDocument {
        id: explanation
        content: row.kind === "explanation" ? row.body : ""
    }
    MarkdownContent {
        Layout.fillWidth: true
        Layout.leftMargin: 22
        visible: row.kind === "explanation"
        document: explanation
    }
    TextEdit {
        Layout.fillWidth: true
        Layout.leftMargin: 22
        visible: row.kind !== "explanation" && row.expanded && row.hasDetail
        text: visible ? row.detail : ""
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 10
        color: AppPalette.muted
        selectionColor: AppPalette.controlAccent
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
