import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The task overview under the header's overview control: the project with its changes,
// the files the task created, the latest reply's helpers and the chat's images. Every
// control that leads elsewhere closes the popover after its call; a source row opens its
// name in place and "View all" lists every source. Names and paths are plain text.
Popup {
    id: popup
    objectName: "taskOverview"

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

    contentItem: Flickable {
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 36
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
                    text: Texts.get("headerChanges", "Changes") + "  " + overview.changeCount
                    font.pixelSize: 12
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
                Repeater {
                    model: overview.outputs
                    delegate: QuietButton {
                        required property string modelData
                        objectName: "overviewOutput"
                        Layout.fillWidth: true
                        text: modelData
                        font.pixelSize: 12
                        contentItem: Text {
                            text: modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.pixelSize: 12
                            color: AppPalette.text
                            Accessible.ignored: true
                        }
                        onClicked: popup.go(() => overview.openOutput(modelData))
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
                Repeater {
                    model: overview.subagents
                    delegate: QuietButton {
                        required property var modelData
                        Layout.fillWidth: true
                        text: modelData.name
                        Accessible.description: modelData.status
                        contentItem: RowLayout {
                            spacing: 6
                            Text {
                                Layout.fillWidth: true
                                text: modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                color: AppPalette.text
                                Accessible.ignored: true
                            }
                            Text {
                                text: modelData.status
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: AppPalette.muted
                                Accessible.ignored: true
                            }
                        }
                        onClicked: popup.go(() => overview.openActivity(modelData.id))
                    }
                }
                QuietButton {
                    objectName: "overviewActivity"
                    visible: overview.hasResponse
                    text: Texts.get("headerActivity", "Activity")
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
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
                Repeater {
                    model: popup.showsAllSources ? overview.sources : overview.sources.slice(0, 3)
                    delegate: QuietButton {
                        required property var modelData
                        readonly property bool selected: popup.selectedSourceID === modelData.id
                        Layout.fillWidth: true
                        text: modelData.name
                        toolTipText: modelData.name
                        Accessible.selected: selected
                        contentItem: RowLayout {
                            spacing: 6
                            IconGlyph {
                                Layout.preferredWidth: 24
                                symbol: "photo"
                                font.pixelSize: 18
                                color: AppPalette.muted
                            }
                            Text {
                                Layout.fillWidth: true
                                text: modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                font.pixelSize: 12
                                color: AppPalette.text
                                Accessible.ignored: true
                            }
                        }
                        onClicked: popup.selectedSourceID = selected ? "" : modelData.id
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
