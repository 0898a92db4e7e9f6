import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The slash-command panel above the composer's input while the draft is a slash query:
// a header (title, loading spinner, refresh, close), the failure row, the commands
// ("/compact" first, then the local skills that match) or what the list area says,
// the scan warning and the keyboard hint. It takes no space while hidden. It tells the
// model every change of the draft (that is what opens it) and of the project folder;
// clicks on a row never take the focus from the input. Names and descriptions of
// skills are plain text.
Item {
    id: picker

    required property var skills
    required property var composerModel
    property string projectDirectory: ""

    readonly property bool shown: skills !== null && skills.isPresented
    readonly property var rows: skills !== null ? skills.rows : []

    objectName: "skillPicker"
    visible: shown
    implicitHeight: shown ? panel.implicitHeight : 0

    readonly property string draft: composerModel ? composerModel.draft : ""
    onDraftChanged: if (skills) skills.updateDraft(draft)
    onProjectDirectoryChanged: if (skills) skills.setProjectDirectory(projectDirectory)
    Component.onCompleted: {
        if (!skills)
            return
        skills.setProjectDirectory(projectDirectory)
        skills.updateDraft(draft)
    }

    function take(commandID) {
        const replaced = skills.replacement(commandID, picker.draft)
        if (replaced !== undefined && replaced !== null)
            composerModel.draft = replaced
    }

    Rectangle {
        id: panel
        width: parent.width
        implicitHeight: column.implicitHeight + 20
        radius: 12
        color: AppPalette.surface
        border.width: 1
        border.color: AppPalette.border
        Accessible.role: Accessible.Grouping
        Accessible.name: Texts.get("skillsTitle", "Skills")

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                IconGlyph {
                    symbol: "square.stack.3d.up"
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
                SafeLabel {
                    text: Texts.get("skillsTitle", "Skills")
                    color: AppPalette.muted
                    font.pixelSize: 11
                }
                Item { Layout.fillWidth: true }
                ProgressSpinner {
                    objectName: "skillsHeaderSpinner"
                    visible: picker.skills !== null && picker.skills.loading
                    running: visible
                    implicitWidth: 14
                    implicitHeight: 14
                    Accessible.name: Texts.get("skillsLoading", "Looking for local skills…")
                }
                IconButton {
                    objectName: "skillsRefresh"
                    symbol: "arrow.clockwise"
                    toolTipText: Texts.get("skillsRefresh", "Refresh skills")
                    focusPolicy: Qt.NoFocus
                    enabled: picker.skills !== null && !picker.skills.loading
                    onClicked: picker.skills.refresh()
                }
                IconButton {
                    objectName: "skillsClose"
                    symbol: "xmark"
                    toolTipText: Texts.get("workspaceDismissError", "Dismiss error")
                    focusPolicy: Qt.NoFocus
                    onClicked: picker.skills.isDismissed = true
                }
            }

            RowLayout {
                objectName: "skillsFailureRow"
                Layout.fillWidth: true
                visible: picker.skills !== null && picker.skills.loadFailed
                spacing: 8
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("skillsLoadFailed", "Skills could not be loaded. Try refreshing.")
                    color: AppPalette.warning
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                SafeButton {
                    text: Texts.get("skillsRetry", "Try again")
                    focusPolicy: Qt.NoFocus
                    flat: true
                    font.pixelSize: 11
                    onClicked: picker.skills.refresh()
                }
            }

            ListView {
                id: list
                objectName: "skillsList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(picker.rows.length * 44, 220)
                visible: picker.rows.length > 0
                clip: true
                spacing: 2
                model: picker.rows
                currentIndex: picker.skills !== null ? picker.skills.selectedIndex : -1
                highlightFollowsCurrentItem: false
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                // The selected row stays centred as far as the list allows, placed again once
                // the list has its height: placed while it had none, the row was half above it.
                function keepSelectedInView() {
                    if (currentIndex >= 0 && height > 0)
                        positionViewAtIndex(currentIndex, ListView.Center)
                }
                onCurrentIndexChanged: keepSelectedInView()
                onHeightChanged: keepSelectedInView()
                onCountChanged: keepSelectedInView()
                Accessible.role: Accessible.List
                Accessible.name: Texts.get("skillsTitle", "Skills")

                delegate: AbstractButton {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === list.currentIndex
                    objectName: "skillRow_" + modelData.invocation
                    width: list.width
                    height: 42
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    onClicked: picker.take(modelData.id)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.invocation
                    Accessible.description: modelData.detail
                    Accessible.selected: selected
                    Accessible.onPressAction: clicked()
                    SafeToolTip {
                        visible: row.hovered
                        text: row.modelData.toolTip
                    }

                    background: Rectangle {
                        radius: 6
                        color: row.selected ? AppPalette.raised : "transparent"
                    }
                    contentItem: ColumnLayout {
                        spacing: 2
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
                            spacing: 8
                            SafeLabel {
                                Layout.fillWidth: true
                                text: row.modelData.invocation
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            SafeLabel {
                                text: row.modelData.label
                                color: AppPalette.muted
                                font.pixelSize: 11
                            }
                        }
                        SafeLabel {
                            Layout.fillWidth: true
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
                            text: row.modelData.detail
                            color: AppPalette.muted
                            font.pixelSize: 11
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }

            RowLayout {
                objectName: "skillsLoadingRow"
                visible: picker.rows.length === 0 && picker.skills !== null && picker.skills.loading
                spacing: 8
                ProgressSpinner {
                    running: parent.visible
                    implicitWidth: 14
                    implicitHeight: 14
                }
                SafeLabel {
                    text: Texts.get("skillsLoading", "Looking for local skills…")
                    color: AppPalette.muted
                    font.pixelSize: 12
                }
            }
            SafeLabel {
                objectName: "skillsEmptyText"
                visible: picker.rows.length === 0 && text.length > 0
                text: picker.skills !== null ? picker.skills.emptyText : ""
                color: AppPalette.muted
                font.pixelSize: 12
            }
            SafeLabel {
                Layout.fillWidth: true
                visible: text.length > 0
                text: picker.skills !== null ? picker.skills.warningText : ""
                color: AppPalette.warning
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("skillsPickerKeyboardHint", "↑ ↓ Choose · Return or Tab Use · Esc Close")
                color: AppPalette.muted
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }
    }
}
