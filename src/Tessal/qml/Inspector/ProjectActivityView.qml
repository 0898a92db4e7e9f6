import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The inspector's Activity tab: each recorded step of the latest run (never the command
// output), oldest first, with its kind's symbol, its text, and its path and command when
// it has them. Fed by the recording's own signals, one row at a time; it never scrolls
// by itself.
Item {
    id: activityView
    objectName: "projectActivityView"

    property var view: null

    function rebuild() {
        rows.clear()
        if (!view || !view.showsDevelopmentOutput)
            return
        const count = view.eventCount()
        for (let i = 0; i < count; ++i)
            append(view.eventAt(i))
    }
    function append(event) {
        if (event.kind === "commandOutput")
            return
        rows.append({ kind: event.kind || "", message: event.message || "", path: event.path || "",
                      command: event.command || "" })
    }
    function symbol(kind) {
        switch (kind) {
        case "status": return "circle.dotted"
        case "assistant": return "bubble.left"
        case "toolStarted": return "magnifyingglass"
        case "toolFinished": return "checkmark"
        case "fileChanged": return "pencil"
        }
        return "terminal"
    }

    ListModel {
        id: rows
    }
    Component.onCompleted: rebuild()
    Connections {
        target: activityView.view
        function onDevelopmentEventAppended() {
            const count = activityView.view.eventCount()
            if (count > 0)
                activityView.append(activityView.view.eventAt(count - 1))
        }
        function onDevelopmentEventsDroppedFront(count) {
            rows.remove(0, Math.min(count, rows.count))
        }
        function onDevelopmentEventsReset() { activityView.rebuild() }
    }
    readonly property bool shows: view !== null && view.showsDevelopmentOutput
    onShowsChanged: rebuild()

    ColumnLayout {
        objectName: "activityEmpty"
        visible: rows.count === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        width: Math.min(parent.width - 28, 260)
        spacing: 11
        IconGlyph {
            Layout.alignment: Qt.AlignHCenter
            symbol: "list.bullet.rectangle"
            font.pixelSize: 26
            color: AppPalette.muted
        }
        SafeLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.get("appInspectorActivityHint", "The agent’s work appears here.")
            font.pixelSize: 11
            color: AppPalette.muted
        }
    }

    ListView {
        objectName: "activityList"
        anchors.fill: parent
        visible: rows.count > 0
        clip: true
        model: rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: Texts.get("appInspectorActivity", "Activity")
        delegate: Column {
            id: entry
            required property string kind
            required property string message
            required property string path
            required property string command
            x: 14
            width: ListView.view.width - 28
            RowLayout {
                width: parent.width
                spacing: 9
                IconGlyph {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 15
                    Layout.preferredWidth: 14
                    symbol: activityView.symbol(entry.kind)
                    font.pixelSize: 12
                    color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.85)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 13
                    Layout.bottomMargin: 13
                    spacing: 6
                    TextEdit {
                        Layout.fillWidth: true
                        text: entry.message
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 11
                        color: AppPalette.text
                        selectionColor: AppPalette.controlAccent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: entry.message
                    }
                    SafeLabel {
                        Layout.fillWidth: true
                        visible: entry.path.length > 0
                        text: entry.path
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 9
                        color: AppPalette.muted
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    TextEdit {
                        Layout.fillWidth: true
                        visible: entry.command.length > 0
                        // At most three lines.
                        Layout.maximumHeight: 3 * Math.ceil(font.pixelSize * 1.35)
                        clip: true
                        text: entry.command
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 9
                        color: AppPalette.muted
                        selectionColor: AppPalette.controlAccent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: entry.command
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: AppPalette.border
            }
        }
    }
}
