import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The live computer preview card: a header with the stop button, the latest window
// image of the controlled application with a marker on the element the last action
// touched, and a one-line footer. Footer and marker are looked at again every second,
// so they go three seconds after the action without a new image.
Rectangle {
    id: card

    // A TessalComputerPreviewModel.
    property var preview
    property int tick: 0

    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: AppPalette.surface
    border.color: AppPalette.border
    border.width: 1

    Timer {
        interval: 1000
        repeat: true
        running: card.visible
        onTriggered: card.tick++
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            IconGlyph {
                symbol: "desktopcomputer"
                font.pixelSize: 13
            }
            SafeLabel {
                text: Texts.get("controlLivePreview", "Live computer preview")
                font.weight: Font.DemiBold
            }
            Item {
                Layout.fillWidth: true
            }
            SafeLabel {
                objectName: "computerPreviewApplication"
                Layout.maximumWidth: 180
                visible: text.length > 0
                text: card.preview ? card.preview.selectedApplicationName : ""
                color: AppPalette.muted
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            SafeButton {
                visible: card.preview ? card.preview.isWorking : false
                text: Texts.get("appAutomationStopTask", "Stop task")
                foreground: AppPalette.danger
                flat: true
                onClicked: card.preview.stopTask()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            visible: card.preview ? !card.preview.screenCaptureGranted : false

            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("controlPreviewPermission", "Allow screen capture to see the app while Tessal works.")
                color: AppPalette.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            AccentButton {
                text: Texts.get("controlAllowPreview", "Allow live preview")
                onClicked: card.preview.allowLivePreview()
            }
        }

        Item {
            id: area
            Layout.fillWidth: true
            Layout.preferredHeight: 240
            visible: card.preview ? card.preview.screenCaptureGranted : false

            // The next picture decodes here, off the main thread; the one shown takes it
            // from the image cache once it is ready, so the last picture stays up meanwhile
            // instead of the waiting text showing for a frame every second.
            Image {
                id: incoming
                anchors.fill: parent
                visible: false
                source: card.preview ? card.preview.previewSource : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                onStatusChanged: {
                    if (status === Image.Ready || status === Image.Error)
                        image.source = source;
                }
                onSourceChanged: {
                    if (source.toString().length === 0)
                        image.source = "";
                }
            }
            Image {
                id: image
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: status === Image.Ready
                Accessible.role: Accessible.Graphic
                Accessible.name: Texts.get("controlLivePreview", "Live computer preview")
            }

            // The marker of the last action, from the model's geometry.
            Item {
                id: marker
                anchors.fill: parent
                visible: image.visible
                readonly property var shape: {
                    card.tick;
                    return card.preview ? card.preview.marker(area.width, area.height) : ({});
                }

                Rectangle {
                    visible: marker.shape.highlight !== undefined
                    x: visible ? marker.shape.highlight.x : 0
                    y: visible ? marker.shape.highlight.y : 0
                    width: visible ? marker.shape.highlight.width : 0
                    height: visible ? marker.shape.highlight.height : 0
                    radius: 6
                    color: "transparent"
                    border.color: AppPalette.controlAccent
                    border.width: 3
                }
                ComputerPointer {
                    visible: marker.shape.pointer !== undefined
                    width: 28
                    height: 28
                    x: visible ? marker.shape.pointer.x - 14 : 0
                    y: visible ? marker.shape.pointer.y - 14 : 0
                }
            }

            SafeLabel {
                objectName: "computerPreviewWaiting"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: !image.visible
                text: card.preview && card.preview.message.length > 0
                      ? card.preview.message
                      : Texts.get("controlPreviewWaiting", "Waiting for a visible app window")
                color: AppPalette.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }

        // Without a compositor a covered part of the window shows what lies over it.
        SafeLabel {
            objectName: "computerPreviewCovered"
            Layout.fillWidth: true
            visible: image.visible && (card.preview ? card.preview.previewCovered : false)
            text: Texts.get("controlPreviewCovered", "Another window covers part of this app.")
            color: AppPalette.muted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            readonly property string recent: {
                card.tick;
                return card.preview ? card.preview.recentFeedbackTitle() : "";
            }

            IconGlyph {
                visible: parent.recent.length > 0
                symbol: "checkmark"
                color: AppPalette.success
                font.pixelSize: 12
            }
            SafeLabel {
                objectName: "computerPreviewFooter"
                Layout.fillWidth: true
                text: parent.recent.length > 0 ? parent.recent
                                               : Texts.get("controlPreviewLocal", "Preview stays on this computer.")
                color: parent.recent.length > 0 ? AppPalette.text : AppPalette.muted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
    }
}
