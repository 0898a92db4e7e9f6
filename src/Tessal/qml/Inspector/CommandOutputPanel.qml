import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The command output below the conversation: what the agent's commands printed, as plain
// unwrapped text that scrolls both ways, or a hint while nothing was recorded. Clear and
// the close button only ask (`clearRequested`, `closeRequested`); the owner feeds the
// text piece by piece through `appendOutput` and `resetOutput`. After every change, but
// not when first shown, the end comes into view.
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
    // The end of the output into view, once the text is laid out.
    function scrollToEnd() {
        Qt.callLater(() => {
            output.contentY = Math.max(0, output.contentHeight - output.height)
            output.contentX = 0
        })
    }

    color: AppPalette.terminal

    TerminalDocument {
        id: terminal
        document: outputText.textDocument
        onContentChanged: if (panel.following) panel.scrollToEnd()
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

        Flickable {
            id: output
            objectName: "terminalOutput"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: Math.max(width, outputText.implicitWidth + 28)
            contentHeight: outputText.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}

            TextEdit {
                id: outputText
                objectName: "terminalText"
                x: 14
                y: 14
                visible: panel.hasOutput
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.9)
                selectionColor: AppPalette.controlAccent
                Accessible.role: Accessible.EditableText
                Accessible.readOnly: true
                Accessible.name: Texts.get("appInspectorCommandOutput", "Local command output")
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
