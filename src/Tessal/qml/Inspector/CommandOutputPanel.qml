import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The command output below the conversation: what the agent's commands printed, as plain
// unwrapped lines that scroll both ways, or a hint while nothing was recorded. Clear and
// the close button only ask (`clearRequested`, `closeRequested`); the owner feeds the
// text chunk by chunk through `appendOutput`, `trimOutput` and `resetOutput`. Only the
// lines near the screen are built, so a long recording costs no more per chunk than a
// short one. After every change, but not when first shown, the end comes into view.
// A drag selects across rows (each row draws its part of the selection); Ctrl+C or
// "Copy output" copies.
Rectangle {
    id: panel
    objectName: "commandOutputPanel"

    readonly property bool hasOutput: !terminal.isEmpty
    // Set by the first change after the panel was filled: only changes scroll.
    property bool following: false
    signal clearRequested()
    signal closeRequested()

    // The recording as it is when the panel appears: shown without scrolling.
    function showInitial(text) {
        terminal.reset(text)
    }
    function appendOutput(text) {
        following = true
        terminal.append(text)
    }
    function resetOutput(text) {
        following = true
        clearSelection()
        terminal.reset(text)
    }
    // The recording was trimmed: its first `characters` characters became `replacement`.
    function trimOutput(characters, replacement) {
        following = true
        clearSelection()
        terminal.replaceFront(characters, replacement)
    }

    // The selection: {row, column} where the drag began and where it is now.
    property var selectionAnchor: null
    property var selectionEnd: null
    function clearSelection() {
        selectionAnchor = null
        selectionEnd = null
    }
    // [start, end] of the columns of `row` inside the selection, or null.
    function selectedColumns(row, length) {
        if (!selectionAnchor || !selectionEnd)
            return null
        let first = selectionAnchor
        let last = selectionEnd
        if (last.row < first.row || (last.row === first.row && last.column < first.column)) {
            first = selectionEnd
            last = selectionAnchor
        }
        if (row < first.row || row > last.row)
            return null
        const start = row === first.row ? first.column : 0
        const end = row === last.row ? Math.min(last.column, length) : length
        return start < end ? [start, end] : null
    }
    // The row and column under a point of the list (its own coordinates); above the rows
    // is the start of the first, below them the end of the last.
    function positionAt(x, y) {
        const contentX = x + output.contentX
        const contentY = y + output.contentY
        const index = output.indexAt(contentX, contentY)
        if (index < 0)
            return contentY < 0 ? {row: 0, column: 0} : {row: terminal.count - 1, column: 2147483647}
        const item = output.itemAtIndex(index)
        return {row: index, column: item ? item.positionAt(contentX - item.x, contentY - item.y) : 0}
    }
    function copySelection() {
        if (selectionAnchor && selectionEnd)
            Clipboard.setText(terminal.textBetween(selectionAnchor.row, selectionAnchor.column, selectionEnd.row,
                                                   selectionEnd.column))
    }
    // The end of the output into view, once the rows are laid out.
    function scrollToEnd() {
        Qt.callLater(() => {
            // The last row, then its bottom margin too.
            output.positionViewAtEnd()
            output.contentY = Math.max(output.originY - output.topMargin,
                                       output.originY + output.contentHeight + output.bottomMargin - output.height)
            output.contentX = output.originX
        })
    }

    color: AppPalette.terminal

    TerminalLines {
        id: terminal
        objectName: "terminalLines"
        onContentChanged: if (panel.following) panel.scrollToEnd()
    }
    TextMetrics {
        id: longest
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 10
        text: terminal.longestLine
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            IconGlyph {
                symbol: "terminal"
                font.pixelSize: 13
                color: AppPalette.accent
            }
            SafeLabel {
                text: Texts.get("appInspectorTerminal", "Terminal")
                font.pixelSize: 11
                font.weight: Font.Medium
                Accessible.role: Accessible.Heading
            }
            SafeLabel {
                text: Texts.get("appInspectorCommandOutput", "Local command output")
                font.pixelSize: 9
                color: AppPalette.muted
            }
            Item {
                Layout.fillWidth: true
            }
            // The whole output at once, as the lines show it.
            QuietButton {
                objectName: "terminalCopy"
                visible: panel.hasOutput
                text: Texts.get("appInspectorCopyOutput", "Copy output")
                font.pixelSize: 10
                foreground: AppPalette.muted
                padding: 4
                Accessible.ignored: !visible
                onClicked: Clipboard.setText(terminal.text())
            }
            QuietButton {
                objectName: "terminalClear"
                text: Texts.get("appInspectorClear", "Clear")
                font.pixelSize: 10
                foreground: AppPalette.muted
                padding: 4
                onClicked: panel.clearRequested()
            }
            IconButton {
                objectName: "terminalClose"
                symbol: "xmark"
                symbolSize: 12
                toolTipText: Texts.get("appInspectorCloseTerminal", "Close terminal")
                onClicked: panel.closeRequested()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: output
                objectName: "terminalOutput"
                anchors.fill: parent
                visible: panel.hasOutput
                clip: true
                model: terminal
                // Rows that leave the screen are kept for the ones that come in.
                reuseItems: true
                topMargin: 14
                bottomMargin: 14
                contentWidth: Math.max(width, Math.ceil(longest.advanceWidth) + 30)
                flickableDirection: Flickable.HorizontalAndVerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                ScrollBar.horizontal: ScrollBar {}
                Accessible.role: Accessible.List
                Accessible.name: Texts.get("appInspectorCommandOutput", "Local command output")
                Keys.onPressed: event => {
                    if (event.matches(StandardKey.Copy)) {
                        panel.copySelection()
                        event.accepted = true
                    }
                }
                delegate: TextEdit {
                    id: row
                    required property string line
                    required property int index
                    // Only the rows on screen follow the selection.
                    readonly property var selectedColumns: panel.selectedColumns(index, line.length)
                    x: 14
                    width: Math.max(implicitWidth, output.contentWidth - 28)
                    text: line
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    wrapMode: TextEdit.NoWrap
                    font: longest.font
                    color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.9)
                    selectionColor: AppPalette.controlAccent
                    selectedTextColor: AppPalette.text
                    function showSelection() {
                        if (selectedColumns)
                            select(selectedColumns[0], selectedColumns[1])
                        else
                            deselect()
                    }
                    onSelectedColumnsChanged: showSelection()
                    ListView.onReused: showSelection()
                    Accessible.role: Accessible.StaticText
                    Accessible.name: line
                }
            }
            // The drag that selects; the scroll bars at the edges stay free, and the wheel
            // passes to the list.
            MouseArea {
                objectName: "terminalSelection"
                anchors.fill: output
                anchors.rightMargin: 12
                anchors.bottomMargin: 12
                visible: panel.hasOutput
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.IBeamCursor
                preventStealing: true
                onPressed: mouse => {
                    output.forceActiveFocus()
                    panel.selectionAnchor = panel.positionAt(mouse.x, mouse.y)
                    panel.selectionEnd = panel.selectionAnchor
                }
                onPositionChanged: mouse => {
                    if (pressed)
                        panel.selectionEnd = panel.positionAt(mouse.x, mouse.y)
                }
            }
            SafeLabel {
                objectName: "terminalHint"
                x: 14
                y: 14
                visible: !panel.hasOutput
                text: Texts.get("appInspectorTerminalHint",
                                "Command output will appear here when the agent runs a check.")
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                color: AppPalette.muted
            }
        }
    }
}
