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
        terminal.reset(text)
    }
    // The recording was trimmed: its first `characters` characters became `replacement`.
    function trimOutput(characters, replacement) {
        following = true
        terminal.replaceFront(characters, replacement)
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
                delegate: TextEdit {
                    required property string line
                    x: 14
                    width: Math.max(implicitWidth, output.contentWidth - 28)
                    text: line
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.NoWrap
                    font: longest.font
                    color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.9)
                    selectionColor: AppPalette.controlAccent
                    ListView.onPooled: deselect()
                    Accessible.role: Accessible.StaticText
                    Accessible.name: line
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
