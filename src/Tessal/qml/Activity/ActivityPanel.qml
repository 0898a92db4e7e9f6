import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The activity panel of the tracked reply, in the inspector's place: "Activity" and
// "Subagents" (with their count), or one helper's detail with "Back to activity"; the
// close button ends it. The column holds the header (elapsed time and phase), the
// helper's task, the helper link, the trail, the result and an end marker, in one
// ListView; it brings a named entry to the top and follows new entries while the work
// runs and no entry is named. Nothing is animated; every outside text is plain.
Rectangle {
    id: panel
    objectName: "activityPanel"

    color: AppPalette.canvas

    ActivityPanelState {
        id: panelState
        appModel: App.model
        onScrollToRow: row => Qt.callLater(() => column.positionViewAtIndex(row, ListView.Beginning))
        onFollowEnd: Qt.callLater(() => column.positionViewAtEnd())
    }
    Binding {
        target: panelState.trail
        property: "language"
        value: App.localization ? App.localization.localeName : "en"
    }
    // The elapsed line counts only while the reply is live.
    property int tick: 0
    Timer {
        interval: 1000
        repeat: true
        running: panelState.headerLive
        onTriggered: panel.tick++
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            spacing: 8

            IconButton {
                objectName: "activityBack"
                visible: panelState.isSubagentDetail
                symbol: "chevron.left"
                symbolSize: 14
                toolTipText: Texts.get("trackingBack", "Back to activity")
                onClicked: {
                    panelState.openParent()
                    panelState.showsSubagents = true
                }
            }
            SafeLabel {
                visible: panelState.isSubagentDetail
                text: Texts.get("trackingSubagents", "Subagents")
                font.pixelSize: 12
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            // Out of the layout: the rows change while shown.
            Row {
                id: sectionTabs
                spacing: parent.spacing
                visible: sectionTabsRepeater.count > 0
                Repeater {
                    id: sectionTabsRepeater
                    model: panelState.isSubagentDetail ? [] : [false, true]
                    delegate: AbstractButton {
                        id: section
                        required property bool modelData
                        readonly property bool selected: panelState.showsSubagents === modelData
                        objectName: modelData ? "activitySectionSubagents" : "activitySectionActivity"
                        text: modelData ? Texts.get("trackingSubagents", "Subagents") : Texts.get("trackingTitle", "Activity")
                        focusPolicy: Qt.StrongFocus
                        padding: 4
                        onClicked: panelState.showsSubagents = modelData
                        Accessible.role: Accessible.PageTab
                        Accessible.name: text
                        Accessible.selected: selected
                        Accessible.onPressAction: clicked()
                        background: Rectangle {
                            radius: 4
                            color: "transparent"
                            border.width: section.visualFocus ? 2 : 0
                            border.color: AppPalette.controlAccent
                        }
                        contentItem: Row {
                            spacing: 6
                            Text {
                                text: section.text
                                textFormat: Text.PlainText
                                IsolatedText.active: true
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: section.selected ? AppPalette.text : AppPalette.muted
                                Accessible.ignored: true
                            }
                            Text {
                                visible: section.modelData && panelState.subagentCount > 0
                                text: Number(panelState.subagentCount).toLocaleString(Qt.locale(), "f", 0)
                                textFormat: Text.PlainText
                                IsolatedText.active: true
                                font.pixelSize: 12
                                font.family: "DejaVu Sans Mono"
                                color: section.selected ? AppPalette.text : AppPalette.muted
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "activityClose"
                symbol: "xmark"
                symbolSize: 14
                toolTipText: Texts.get("trackingClose", "Close activity")
                onClicked: panelState.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }

        // The helper's heading in its detail.
        RowLayout {
            visible: panelState.isSubagentDetail
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            IconGlyph {
                Layout.alignment: Qt.AlignTop
                symbol: "person.2"
                font.pixelSize: 14
                color: AppPalette.accent
            }
            SafeLabel {
                Layout.fillWidth: true
                text: panelState.workerName
                font.pixelSize: 12
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            SafeLabel {
                id: workerModel
                Layout.maximumWidth: parent.width / 2
                text: panelState.workerModel
                font.pixelSize: 10
                color: AppPalette.muted
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                HoverHandler {
                    id: modelHover
                }
                SafeToolTip {
                    text: panelState.workerModel
                    visible: modelHover.hovered && panelState.workerModel.length > 0
                }
            }
        }

        // Empty states.
        ColumnLayout {
            objectName: "activityEmptyState"
            visible: !panelState.hasActivity || (panelState.showsSubagents && !panelState.isSubagentDetail && panelState.subagents.length === 0)
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 14
            spacing: 8
            Item { Layout.fillHeight: true }
            IconGlyph {
                Layout.alignment: Qt.AlignHCenter
                symbol: panelState.hasActivity ? "person.2" : "list.bullet.rectangle"
                font.pixelSize: 16
                color: AppPalette.muted
            }
            SafeLabel {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: panelState.hasActivity ? Texts.get("trackingNoSubagents", "Parallel helpers appear here when started.")
                                        : Texts.get("trackingNoActivity", "Work activity appears here.")
                font.pixelSize: 10
                color: AppPalette.muted
            }
            Item { Layout.fillHeight: true }
        }

        // The helper list.
        ListView {
            objectName: "subagentList"
            visible: panelState.hasActivity && panelState.showsSubagents && !panelState.isSubagentDetail && panelState.subagents.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: visible ? panelState.subagents : []
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("trackingSubagents", "Subagents")
            delegate: AbstractButton {
                id: helper
                required property var modelData
                x: 14
                width: ListView.view.width - 28
                focusPolicy: Qt.StrongFocus
                topPadding: 14
                bottomPadding: 14
                onClicked: panelState.openSubagent(modelData.id)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.description: modelData.status
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    color: helper.down ? AppPalette.selection : "transparent"
                    border.width: helper.visualFocus ? 2 : 0
                    border.color: AppPalette.controlAccent
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: AppPalette.border
                    }
                }
                contentItem: RowLayout {
                    spacing: 8
                    IconGlyph {
                        Layout.alignment: Qt.AlignTop
                        symbol: helper.modelData.symbol
                        font.pixelSize: 13
                        color: AppPalette.muted
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Text {
                            Layout.fillWidth: true
                            text: helper.modelData.name
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: AppPalette.text
                            Accessible.ignored: true
                        }
                        Text {
                            text: helper.modelData.status
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            font.pixelSize: 10
                            color: AppPalette.muted
                            Accessible.ignored: true
                        }
                        Text {
                            Layout.fillWidth: true
                            text: helper.modelData.prompt
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: 10
                            color: AppPalette.muted
                            Accessible.ignored: true
                        }
                    }
                    IconGlyph {
                        symbol: "chevron.right"
                        font.pixelSize: 14
                        color: AppPalette.muted
                    }
                }
            }
        }

        // The column: header, task, helper link, the trail's rows, result, end marker.
        ListView {
            id: column
            objectName: "activityColumn"
            visible: panelState.hasActivity && (panelState.isSubagentDetail || !panelState.showsSubagents)
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            topMargin: 14
            bottomMargin: 14
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("trackingTitle", "Activity")
            model: panelState.trail
            header: Column {
                x: 14
                width: column.width - 28
                spacing: 18
                bottomPadding: 18
                Loader { width: parent.width; sourceComponent: headerRow }
                Loader { width: parent.width; sourceComponent: taskRow; active: panelState.prompt.length > 0 }
                Loader { width: parent.width; sourceComponent: helpersRow; active: panelState.helperCount > 0 }
            }
            delegate: ActivityTrailRow {
                x: 14
                width: column.width - 28
                trail: panelState.trail
            }
            footer: Column {
                x: 14
                width: column.width - 28
                topPadding: 18
                Loader { width: parent.width; sourceComponent: resultRow; active: panelState.showsResult }
                Item {
                    objectName: "activityBottom"
                    width: parent.width
                    height: 1
                }
            }
        }
    }

    Component {
        id: headerRow
        ColumnLayout {
            spacing: 8
            readonly property color tint: panelState.failed ? AppPalette.warning : AppPalette.muted
            SafeLabel {
                objectName: "activityElapsed"
                text: panel.tick >= 0 ? panelState.elapsed : ""
                font.pixelSize: 12
                color: parent.tint
            }
            SafeLabel {
                objectName: "activityPhase"
                Layout.fillWidth: true
                text: panelState.phase
                wrapMode: Text.Wrap
                font.pixelSize: 10
                color: parent.tint
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: AppPalette.border
            }
        }
    }
    Component {
        id: taskRow
        ColumnLayout {
            spacing: 6
            property bool expanded: false
            AbstractButton {
                id: disclosure
                focusPolicy: Qt.StrongFocus
                onClicked: parent.expanded = !parent.expanded
                Accessible.role: Accessible.Button
                Accessible.name: Texts.get("trackingPrompt", "Task")
                Accessible.description: parent.expanded ? "expanded" : "collapsed"
                Accessible.onPressAction: clicked()
                contentItem: Row {
                    spacing: 4
                    IconGlyph {
                        symbol: disclosure.parent.expanded ? "chevron.down" : "chevron.right"
                        font.pixelSize: 12
                        color: AppPalette.muted
                    }
                    Text {
                        text: Texts.get("trackingPrompt", "Task")
                        textFormat: Text.PlainText
                        IsolatedText.active: true
                        font.pixelSize: 10
                        color: AppPalette.muted
                        Accessible.ignored: true
                    }
                }
            }
            TextEdit {
                Layout.fillWidth: true
                visible: parent.expanded
                text: panelState.prompt
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 10
                color: AppPalette.muted
                Accessible.role: Accessible.StaticText
                Accessible.name: panelState.prompt
            }
        }
    }
    Component {
        id: helpersRow
        AbstractButton {
            objectName: "activityHelpersLink"
            text: Texts.plural("trackingHelpersStarted", panelState.helperCount, "%d helper started working",
                               "%d helpers started working")
            focusPolicy: Qt.StrongFocus
            onClicked: panelState.showsSubagents = true
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            contentItem: Row {
                spacing: 6
                IconGlyph {
                    symbol: "person.2"
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
                Text {
                    text: parent.parent.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    font.pixelSize: 11
                    color: AppPalette.muted
                    Accessible.ignored: true
                }
            }
        }
    }
    Component {
        id: resultRow
        ColumnLayout {
            spacing: 8
            SafeLabel {
                text: Texts.get("trackingResult", "Result")
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: AppPalette.muted
            }
            MarkdownDocument {
                id: resultDocument
                content: panelState.showsResult ? panelState.summary : ""
            }
            MarkdownContent {
                Layout.fillWidth: true
                document: resultDocument
            }
        }
    }
}
