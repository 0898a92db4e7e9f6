import QtQuick
import QtQuick.Controls.Basic
import Tessal

// One fenced code block of a reply: the language in capitals with a Copy button, a thin
// separator, and the code as plain text that scrolls sideways instead of wrapping.
Rectangle {
    id: block

    property string code
    // The fence's tag, or the localized word for code.
    property string language
    property bool copied: false

    implicitHeight: column.implicitHeight
    radius: 9
    color: Qt.rgba(AppPalette.surface.r, AppPalette.surface.g, AppPalette.surface.b, 0.65)
    clip: true

    // Clears the clipboard and puts the code on it; the confirmation ends 1.5 s after
    // the first press, a second press does not extend it.
    function copy() {
        Clipboard.setText(block.code)
        block.copied = true
        if (!resetTimer.running)
            resetTimer.start()
    }

    Timer {
        id: resetTimer
        objectName: "codeCopiedReset"
        interval: 1500
        onTriggered: block.copied = false
    }

    Column {
        id: column
        width: parent.width

        Rectangle {
            objectName: "codeHeader"
            width: parent.width
            height: Math.max(languageLabel.implicitHeight, copyButton.implicitHeight) + 22
            color: Qt.rgba(AppPalette.raised.r, AppPalette.raised.g, AppPalette.raised.b, 0.4)

            Text {
                id: languageLabel
                objectName: "codeLanguage"
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.right: copyButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                // Upper case without the interface locale.
                text: block.language.toUpperCase()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 9
                font.weight: Font.Medium
                font.letterSpacing: 1
                color: AppPalette.muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            IconButton {
                id: copyButton
                objectName: "codeCopyButton"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                symbol: block.copied ? "checkmark" : "doc.on.doc"
                symbolSize: 10
                title: block.copied ? Texts.get("generalCopied", "Copied") : Texts.get("generalCopy", "Copy")
                foreground: block.copied ? AppPalette.success : AppPalette.muted
                onClicked: block.copy()
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: AppPalette.border
        }

        Flickable {
            id: scroller
            objectName: "codeScroller"
            width: parent.width
            height: codeText.implicitHeight
            contentWidth: codeText.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // Shown for as long as a line is wider than the block; a bar over code that fits
            // would be a band with nothing to scroll.
            ScrollBar.horizontal: ScrollBar {
                objectName: "codeScrollBar"
                policy: scroller.contentWidth > scroller.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            TextEdit {
                id: codeText
                objectName: "codeText"
                width: Math.max(implicitWidth, scroller.width)
                text: block.code
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.NoWrap
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                padding: 15
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 11
                color: Qt.rgba(AppPalette.codeText.r, AppPalette.codeText.g, AppPalette.codeText.b, 0.9)
                selectionColor: AppPalette.controlAccent
                selectedTextColor: AppPalette.text
                // A reader says the code itself, as the lines of prose say theirs; the
                // header above names the language.
                Accessible.role: Accessible.StaticText
                Accessible.name: block.code

                TextSpacing {
                    document: codeText.textDocument
                    lineSpacing: 5
                }
            }
        }
    }

    // The border over everything, along the rounded shape.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
        border.color: AppPalette.border
        border.width: 1
    }
}
