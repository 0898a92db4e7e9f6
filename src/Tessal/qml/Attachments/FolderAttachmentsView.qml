import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The folders waiting in the composer's folder draft: one card each with the scan's
// counts and a remove button. The names are shown as they are, on one line.
ColumnLayout {
    id: view

    // [{id, name, included, skipped, isLimited}].
    property var folders: []
    signal remove(string id)

    objectName: "folderAttachments"
    spacing: 6

    // Out of the layout: the rows change while shown.
    RepeatedRows {
        id: folderCards
        Layout.fillWidth: true
        spacing: parent.spacing
        Repeater {
            model: view.folders
            delegate: Rectangle {
                id: card
                required property var modelData
                objectName: "folderAttachmentCard"
                width: folderCards.rowWidth
                implicitHeight: row.implicitHeight + 28
                radius: 10
                color: AppPalette.surface

                RowLayout {
                    id: row
                    anchors { fill: parent; margins: 14 }
                    spacing: 12
                    IconGlyph {
                        symbol: "folder"
                        color: AppPalette.accent
                        font.pixelSize: 16
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        SafeLabel {
                            Layout.fillWidth: true
                            text: card.modelData.name
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font.pixelSize: 11
                        }
                        SafeLabel {
                            objectName: "folderAttachmentSummary"
                            Layout.fillWidth: true
                            text: Texts.plural("folderAttachmentIncludedFiles", card.modelData.included,
                                               "%d file included", "%d files included")
                                  + " · " + Texts.get("folderAttachmentSkipped", "%d skipped")
                                            .replace("%d", card.modelData.skipped)
                            elide: Text.ElideRight
                            font.pixelSize: 11
                            color: AppPalette.muted
                        }
                        SafeLabel {
                            visible: card.modelData.isLimited
                            Layout.fillWidth: true
                            text: Texts.get("folderAttachmentLimited", "Some contents were omitted to fit the analysis limit.")
                            wrapMode: Text.Wrap
                            font.pixelSize: 11
                            color: AppPalette.muted
                        }
                    }
                    IconButton {
                        objectName: "folderAttachmentRemove"
                        symbol: "xmark"
                        toolTipText: Texts.get("folderAttachmentRemove", "Remove %@").replace("%@", () => card.modelData.name)
                        onClicked: view.remove(card.modelData.id)
                    }
                }
            }
        }
    }
}
