import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// A row of image thumbnails (112 x 80) of a draft or a message; a click opens the image
// at large size. With `removable`, each tile has a remove button.
Flickable {
    id: strip

    // [{id, name, mimeType?}].
    property var images: []
    property bool removable: false
    signal remove(string id)

    // The scroll bar exists only while the tiles overflow, and then below them: a hidden
    // bar over the names would still take the clicks meant for the remove buttons.
    readonly property bool overflows: contentWidth > width
    objectName: "screenshotAttachments"
    implicitHeight: row.implicitHeight + (overflows ? scrollBar.implicitHeight + 2 : 0)
    contentWidth: row.implicitWidth
    contentHeight: row.implicitHeight
    clip: true
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.horizontal: ScrollBar {
        id: scrollBar
        policy: strip.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        visible: strip.overflows
    }

    Row {
        id: row
        spacing: 12
        Repeater {
            model: strip.images
            delegate: Column {
                id: tile
                required property var modelData
                objectName: "screenshotTile"
                spacing: 6
                width: 112

                AbstractButton {
                    objectName: "screenshotThumbnail"
                    width: 112
                    height: 80
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.get("screenshotPreviewImage", "Preview %@").replace("%@", () => tile.modelData.name)
                    Accessible.onPressAction: clicked()
                    onClicked: preview.open(tile.modelData)
                    SafeToolTip {
                        visible: parent.hovered
                        text: Texts.get("screenshotPreview", "Preview image")
                    }
                    background: Rectangle {
                        radius: 8
                        color: AppPalette.surface
                        border.width: parent.visualFocus ? 2 : 0
                        border.color: AppPalette.controlAccent
                    }
                    contentItem: Image {
                        source: "image://attachment/" + tile.modelData.id
                        sourceSize: Qt.size(224, 160)
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        cache: false
                        Accessible.ignored: true
                    }
                }
                Row {
                    spacing: 6
                    width: 112
                    SafeLabel {
                        width: 112 - (removeButton.visible ? removeButton.width + 6 : 0)
                        text: tile.modelData.name
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.pixelSize: 11
                        color: AppPalette.muted
                        // The thumbnail's button says the name already.
                        Accessible.ignored: true
                    }
                    // Only where images can be removed; not built otherwise.
                    Loader {
                        id: removeButton
                        active: strip.removable
                        visible: active
                        sourceComponent: IconButton {
                            objectName: "screenshotRemove"
                            symbol: "xmark"
                            toolTipText: Texts.get("screenshotRemoveImage", "Remove %@")
                                             .replace("%@", () => tile.modelData.name)
                            onClicked: strip.remove(tile.modelData.id)
                        }
                    }
                }
            }
        }
    }

    ScreenshotPreview {
        id: preview
    }
}
