import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tessal

// The task overview under the header's overview control: the project with its changes,
// the files the task created, the latest reply's helpers and the chat's images. Every
// control that leads elsewhere closes the popover after its call; a source row opens its
// image's preview in place and "View all" lists every source. Images are decoded on a
// worker (image://attachment); one that cannot be read shows the photo symbol and no
// preview. Names and paths are plain text.
Popup {
    id: popup
    objectName: "taskOverview"
    PopupAccessibility.name: Texts.get("headerOverview", "Task overview")

    width: 300
    height: Math.min(520, Math.max(400, Math.min(520, content.implicitHeight + 36)))
    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    property bool showsAllSources: false
    property string selectedSourceID: ""

    background: Rectangle {
        radius: 10
        color: AppPalette.surface
        border.color: AppPalette.border
    }

    TaskOverviewState {
        id: overview
        objectName: "taskOverviewState"
        appModel: popup.visible ? App.model : null
    }
    // Another chat resets the sources' state.
    readonly property string conversation: overview.conversationID
    onConversationChanged: {
        showsAllSources = false
        selectedSourceID = ""
    }
    onOpened: overview.refresh()

    // Runs a navigation, then closes.
    function go(action) {
        action()
        close()
    }
    // Scrolls just far enough to show all of `item`, once the layout has settled. The
    // content may grow after the item does: until the item fits, it is revealed again
    // whenever the content's height changes.
    property Item revealing: null
    function reveal(item) {
        revealing = item
        Qt.callLater(revealNow)
    }
    function revealNow() {
        const item = revealing
        if (!item || !item.visible) {
            revealing = null
            return
        }
        const wanted = item.mapToItem(scroll.contentItem, 0, item.height).y + 18 - scroll.height
        const most = Math.max(0, scroll.contentHeight - scroll.height)
        if (wanted > scroll.contentY)
            scroll.contentY = Math.min(wanted, most)
        if (wanted <= most)
            revealing = null
    }

    contentItem: Flickable {
        id: scroll
        objectName: "overviewScroll"
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 36
        onContentHeightChanged: if (popup.revealing) Qt.callLater(popup.revealNow)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.Pane
        Accessible.name: Texts.get("headerOverview", "Task overview")

        ColumnLayout {
            id: content
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 24

            // Project.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SafeLabel {
                    Layout.fillWidth: true
                    text: overview.hasProject ? overview.projectName : Texts.get("headerOverview", "Task overview")
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: AppPalette.muted
                    Accessible.role: Accessible.Heading
                }
                QuietButton {
                    objectName: "overviewChanges"
                    visible: overview.hasProject
                    Layout.fillWidth: true
                    text: Texts.get("headerChanges", "Changes")
                    Accessible.description: changeCountText.text
                    contentItem: RowLayout {
                        spacing: 10
                        IconGlyph {
                            Layout.preferredWidth: 18
                            symbol: "doc.badge.plus"
                            font.pixelSize: 15
                            color: AppPalette.muted
                        }
                        Text {
                            Layout.fillWidth: true
                            text: Texts.get("headerChanges", "Changes")
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            font.pixelSize: 12
                            color: AppPalette.text
                            Accessible.ignored: true
                        }
                        Text {
                            id: changeCountText
                            text: Number(overview.changeCount).toLocaleString(Texts.locale(), "f", 0)
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            font.pixelSize: 12
                            color: AppPalette.muted
                            Accessible.ignored: true
                        }
                    }
                    onClicked: popup.go(() => overview.openChanges())
                }
            }

            // Outputs.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    SafeLabel {
                        Layout.fillWidth: true
                        text: Texts.get("headerOutputs", "Outputs")
                        font.pixelSize: 12
                        color: AppPalette.muted
                        Accessible.role: Accessible.Heading
                    }
                    IconButton {
                        objectName: "overviewAddOutput"
                        visible: overview.hasProject
                        symbol: "plus"
                        symbolSize: 14
                        toolTipText: Texts.get("headerAddOutput", "Browse project files")
                        onClicked: popup.go(() => overview.openFiles())
                    }
                }
                SafeLabel {
                    visible: overview.outputs.length === 0
                    text: Texts.get("headerNoOutputs", "No saved outputs yet")
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
                // Out of the layout: the rows change while shown.
                RepeatedRows {
                    id: outputRows
                    Layout.fillWidth: true
                    spacing: parent.spacing
                    Repeater {
                        model: overview.outputs
                        delegate: QuietButton {
                            required property string modelData
                            objectName: "overviewOutput"
                            width: outputRows.rowWidth
                            text: modelData
                            font.pixelSize: 12
                            toolTipText: modelData
                            contentItem: RowLayout {
                                spacing: 6
                                IconGlyph {
                                    Layout.preferredWidth: 18
                                    symbol: "doc.on.doc"
                                    font.pixelSize: 13
                                    color: AppPalette.muted
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData
                                    textFormat: Text.PlainText
                                    IsolatedText.active: true
                                    elide: Text.ElideMiddle
                                    font.pixelSize: 12
                                    color: AppPalette.text
                                    Accessible.ignored: true
                                }
                            }
                            onClicked: popup.go(() => overview.openOutput(modelData))
                        }
                    }
                }
            }

            // Subagents.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                SafeLabel {
                    text: Texts.get("headerSubagents", "Subagents")
                    font.pixelSize: 12
                    color: AppPalette.muted
                    Accessible.role: Accessible.Heading
                }
                SafeLabel {
                    visible: overview.subagents.length === 0
                    text: Texts.get("headerNoSubagents", "No subagents for this response")
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
                RowLayout {
                    visible: overview.subagents.length > 0
                    Layout.fillWidth: true
                    IconGlyph {
                        symbol: "person.2"
                        font.pixelSize: 14
                        color: AppPalette.muted
                    }
                    SafeLabel {
                        Layout.fillWidth: true
                        text: Texts.get("headerWorkingCount", "%d working").replace("%d", overview.workingCount)
                        font.pixelSize: 12
                    }
                    SafeLabel {
                        text: Texts.get("headerDoneCount", "%d done").replace("%d", overview.doneCount)
                        font.pixelSize: 12
                        color: AppPalette.muted
                    }
                }
                // Out of the layout: the rows change while shown.
                RepeatedRows {
                    id: subagentRows
                    Layout.fillWidth: true
                    spacing: parent.spacing
                    Repeater {
                        model: overview.subagents
                        delegate: QuietButton {
                            required property var modelData
                            objectName: "overviewSubagent"
                            width: subagentRows.rowWidth
                            text: modelData.name
                            Accessible.description: modelData.status
                            contentItem: RowLayout {
                                spacing: 6
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    IsolatedText.active: true
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: AppPalette.text
                                    Accessible.ignored: true
                                }
                                Text {
                                    text: modelData.status
                                    textFormat: Text.PlainText
                                    IsolatedText.active: true
                                    font.pixelSize: 12
                                    color: AppPalette.muted
                                    Accessible.ignored: true
                                }
                            }
                            onClicked: popup.go(() => overview.openActivity(modelData.id))
                        }
                    }
                }
                QuietButton {
                    id: activityButton
                    objectName: "overviewActivity"
                    visible: overview.hasResponse
                    text: Texts.get("headerActivity", "Activity")
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    contentItem: Row {
                        spacing: 6
                        IconGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "list.bullet.rectangle"
                            font.pixelSize: 14
                            color: AppPalette.text
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: activityButton.text
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            font: activityButton.font
                            color: AppPalette.text
                            Accessible.ignored: true
                        }
                    }
                    onClicked: popup.go(() => overview.openActivity(""))
                }
            }

            // Sources.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    SafeLabel {
                        Layout.fillWidth: true
                        text: Texts.get("headerSources", "Sources")
                        font.pixelSize: 12
                        color: AppPalette.muted
                        Accessible.role: Accessible.Heading
                    }
                    IconButton {
                        objectName: "overviewAddSource"
                        symbol: "plus"
                        symbolSize: 14
                        // Images are attached once the composer can take them.
                        enabled: false
                        toolTipText: Texts.get("headerAddSource", "Add images")
                    }
                }
                SafeLabel {
                    visible: overview.sources.length === 0
                    text: Texts.get("headerNoSources", "No images attached to this chat")
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
                // Out of the layout: the rows change while shown.
                RepeatedRows {
                    id: sourceRows
                    Layout.fillWidth: true
                    spacing: parent.spacing
                    Repeater {
                        model: popup.showsAllSources ? overview.sources : overview.sources.slice(0, 3)
                        delegate: ColumnLayout {
                            id: sourceEntry
                            required property var modelData
                            readonly property bool selected: popup.selectedSourceID === modelData.id
                            readonly property string image: "image://attachment/" + modelData.id
                            width: sourceRows.rowWidth
                            spacing: 6

                            QuietButton {
                                objectName: "overviewSource"
                                Layout.fillWidth: true
                                text: sourceEntry.modelData.name
                                toolTipText: sourceEntry.modelData.name
                                Accessible.selected: sourceEntry.selected
                                contentItem: RowLayout {
                                    spacing: 6
                                    Item {
                                        Layout.preferredWidth: 24
                                        Layout.preferredHeight: 24
                                        Image {
                                            id: thumbnail
                                            objectName: "sourceThumbnail"
                                            anchors.fill: parent
                                            source: sourceEntry.image
                                            sourceSize: Qt.size(48, 48)
                                            fillMode: Image.PreserveAspectFit
                                            asynchronous: true
                                            visible: status === Image.Ready
                                            Accessible.ignored: true
                                            // Rounded corners need a shader, which the software renderer lacks.
                                            layer.enabled: visible && GraphicsInfo.api !== GraphicsInfo.Software
                                            layer.effect: OpacityMask {
                                                maskSource: Rectangle {
                                                    width: thumbnail.width
                                                    height: thumbnail.height
                                                    radius: 5
                                                }
                                            }
                                        }
                                        IconGlyph {
                                            objectName: "sourcePlaceholder"
                                            anchors.fill: parent
                                            visible: thumbnail.status !== Image.Ready
                                            symbol: "photo"
                                            font.pixelSize: 18
                                            color: AppPalette.muted
                                        }
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: sourceEntry.modelData.name
                                        textFormat: Text.PlainText
                                        IsolatedText.active: true
                                        elide: Text.ElideMiddle
                                        font.pixelSize: 12
                                        color: AppPalette.text
                                        Accessible.ignored: true
                                    }
                                }
                                onClicked: popup.selectedSourceID = sourceEntry.selected ? "" : sourceEntry.modelData.id
                            }
                            // Decoded only while open; an image that cannot be read has none.
                            Image {
                                id: preview
                                objectName: "sourcePreview"
                                readonly property bool shown: sourceEntry.selected && status === Image.Ready
                                Layout.fillWidth: true
                                Layout.preferredHeight: shown && implicitWidth > 0
                                                        ? Math.min(180, width * implicitHeight / implicitWidth) : 0
                                visible: shown
                                source: sourceEntry.selected ? sourceEntry.image : ""
                                sourceSize: Qt.size(2 * popup.width, 360)
                                fillMode: Image.PreserveAspectFit
                                horizontalAlignment: Image.AlignLeft
                                asynchronous: true
                                // The source's button above says the name and that it is
                                // selected; a reader would hear it twice.
                                Accessible.ignored: true
                                onHeightChanged: if (shown && height > 0) popup.reveal(preview)
                            }
                        }
                    }
                }
                QuietButton {
                    objectName: "overviewViewAll"
                    visible: !popup.showsAllSources && overview.sources.length > 3
                    text: Texts.get("headerViewAll", "View all")
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    onClicked: popup.showsAllSources = true
                }
            }
        }
    }
}
