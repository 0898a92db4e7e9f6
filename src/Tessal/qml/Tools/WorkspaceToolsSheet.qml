import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The workspace tools as a window of 700 by 600, modal over the main window: "Tools" with
// "Done" (Escape) above the scrolling tools page. A chosen tool closes the window first;
// its action runs once, after the window has gone.
ApplicationWindow {
    id: sheet

    required property QtObject presentation
    // The action chosen on the page, run when the window has closed.
    property var pendingTool: null

    signal dismissed

    objectName: "toolsSheet"
    title: Texts.get("toolsToolsTitle", "Tools")
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 700
    height: 600
    minimumWidth: 700
    maximumWidth: 700
    minimumHeight: 600
    maximumHeight: 600
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.highlightedText: AppPalette.text
    palette.toolTipBase: AppPalette.raised
    palette.toolTipText: AppPalette.text
    palette.placeholderText: AppPalette.muted

    onClosing: {
        const action = pendingTool
        pendingTool = null
        // After the window has gone, and before its views are let go.
        Qt.callLater(() => {
            if (action)
                action()
            sheet.dismissed()
        })
    }
    Component.onCompleted: {
        show()
        doneButton.forceActiveFocus()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            SafeLabel {
                text: Texts.get("toolsToolsTitle", "Tools")
                font.weight: Font.Medium
            }
            Item {
                Layout.fillWidth: true
            }
            SafeButton {
                id: doneButton
                objectName: "toolsDone"
                text: Texts.get("toolsDone", "Done")
                onClicked: sheet.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }
        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: page.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            WorkspaceToolsView {
                id: page
                x: 24
                y: 24
                width: scroller.width - 48
                presentation: sheet.presentation
                performTool: function (action) {
                    sheet.pendingTool = action
                    sheet.close()
                }
            }
        }
    }
}
