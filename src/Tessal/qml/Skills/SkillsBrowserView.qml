import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The skills screen: a read-only browser of the skills in the user's, the plug-in
// caches' and the open project's skill folders. Title row with search, refresh and the
// folders menu; the load-failure banner; then either the selected skill's page or the
// filter chips, the scan warnings, the skills by scope and the browsing note. Every
// state lives in the application model's skills presentation; this item starts its
// loads (for the open project folder) while it is shown.
Rectangle {
    id: browser

    readonly property var presentation: App.model ? App.model.integrations.skills : null
    readonly property string projectDirectory: App.model && App.model.workspace.state
                                               ? App.model.workspace.state.workspacePath : ""
    readonly property var selected: presentation ? presentation.selectedSkill : ({})
    readonly property bool hasSelection: selected !== undefined && selected.path !== undefined

    objectName: "skillsBrowser"
    color: AppPalette.canvas

    onProjectDirectoryChanged: if (presentation) presentation.show(projectDirectory)
    Component.onCompleted: if (presentation) presentation.show(projectDirectory)
    Component.onDestruction: if (presentation) presentation.hide()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.topMargin: 42
        anchors.bottomMargin: 32
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            SafeLabel {
                text: Texts.get("skillsTitle", "Skills")
                font.pixelSize: 22
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                Layout.preferredWidth: 230
                implicitHeight: searchRow.implicitHeight + 12
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: AppPalette.border
                RowLayout {
                    id: searchRow
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 6
                    IconGlyph {
                        symbol: "magnifyingglass"
                        font.pixelSize: 12
                        color: AppPalette.muted
                    }
                    TextField {
                        id: searchField
                        objectName: "skillsSearchField"
                        Layout.fillWidth: true
                        background: null
                        color: AppPalette.text
                        font.pixelSize: 13
                        placeholderText: Texts.get("skillsSearch", "Search skills")
                        placeholderTextColor: AppPalette.muted
                        text: browser.presentation ? browser.presentation.searchQuery : ""
                        onTextEdited: if (browser.presentation) browser.presentation.searchQuery = text
                        Accessible.name: Texts.get("skillsSearch", "Search skills")
                    }
                    IconButton {
                        visible: searchField.text.length > 0
                        symbol: "xmark"
                        toolTipText: Texts.get("pluginsClearSearch", "Clear search")
                        onClicked: browser.presentation.searchQuery = ""
                    }
                }
            }
            IconButton {
                objectName: "skillsRefresh"
                symbol: "arrow.clockwise"
                toolTipText: Texts.get("skillsRefresh", "Refresh skills")
                onClicked: browser.presentation.refresh()
            }
            IconButton {
                id: foldersButton
                objectName: "skillsFolders"
                symbol: "folder"
                toolTipText: Texts.get("skillsFolders", "Skill folders")
                onClicked: foldersMenu.popup(foldersButton, 0, foldersButton.height)
            }
        }

        SafeLabel {
            Layout.topMargin: 12
            Layout.fillWidth: true
            text: Texts.get("skillsSubtitle", "Browse skills from Claude, Codex, and your projects.")
            color: AppPalette.muted
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.topMargin: 28
            visible: browser.presentation !== null && browser.presentation.loadFailed
            spacing: 12
            SafeLabel {
                text: Texts.get("skillsLoadFailed", "Skills could not be loaded. Try refreshing.")
                color: AppPalette.warning
            }
            QuietButton {
                text: Texts.get("skillsRetry", "Try again")
                onClicked: browser.presentation.refresh()
            }
        }

        // The selected skill's page takes the list's place.
        Flickable {
            Layout.topMargin: 28
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: browser.hasSelection
            clip: true
            contentHeight: detailLoader.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Loader {
                id: detailLoader
                width: parent.width
                active: browser.hasSelection
                sourceComponent: SkillDetailView {
                    skill: browser.selected
                    presentation: browser.presentation
                }
            }
        }

        ListView {
            id: list
            objectName: "skillsList"
            Layout.topMargin: 28
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !browser.hasSelection
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: browser.presentation ? browser.presentation.rows : null
            section.property: "section"
            section.delegate: SafeLabel {
                required property string section
                topPadding: 16
                bottomPadding: 8
                text: section
                font.pixelSize: 15
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            header: ColumnLayout {
                width: list.width
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                    spacing: 6
                    // Out of the layout: the rows change while shown.
                    Row {
                        id: filterButtons
                        spacing: parent.spacing
                        visible: filterButtonsRepeater.count > 0
                        Repeater {
                            id: filterButtonsRepeater
                            model: browser.presentation ? browser.presentation.filters : []
                            delegate: SafeButton {
                                required property var modelData
                                required property int index
                                text: modelData.title
                                padding: 12
                                topPadding: 6
                                bottomPadding: 6
                                foreground: modelData.selected ? AppPalette.text : AppPalette.muted
                                checkable: false
                                Accessible.checkable: true
                                Accessible.checked: modelData.selected
                                background: Rectangle {
                                    radius: height / 2
                                    color: modelData.selected ? AppPalette.surface : "transparent"
                                }
                                onClicked: browser.presentation.filter = index
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                    ProgressSpinner {
                        visible: browser.presentation !== null && browser.presentation.loading
                        running: visible
                        implicitWidth: 18
                        implicitHeight: 18
                        Accessible.name: Texts.get("skillsLoading", "Looking for local skills…")
                    }
                }
                SafeLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    visible: browser.presentation !== null && browser.presentation.scanWarning
                    text: Texts.get("skillsScanWarning", "Some skill files or links were skipped. Other results are shown.")
                    color: AppPalette.warning
                    font.pixelSize: 11
                }
                SafeLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    visible: browser.presentation !== null && browser.presentation.limitWarning
                    text: Texts.get("skillsScanLimit", "The scan reached its limit. Some skills may be missing.")
                    color: AppPalette.warning
                    font.pixelSize: 11
                }
                // Its lines wrap at the list's width, in every language and size.
                ColumnLayout {
                    visible: browser.presentation !== null && browser.presentation.emptyTitle.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 18
                    Layout.bottomMargin: 18
                    spacing: 12
                    SafeLabel {
                        objectName: "skillsEmptyTitle"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: browser.presentation ? browser.presentation.emptyTitle : ""
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    SafeLabel {
                        objectName: "skillsEmptyBody"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        visible: text.length > 0
                        text: browser.presentation ? browser.presentation.emptyBody : ""
                        color: AppPalette.muted
                    }
                }
            }
            delegate: SkillRow {
                required property string skillID
                width: list.width
                onClicked: browser.presentation.selectedSkillID = skillID
            }
            footer: SafeLabel {
                width: list.width
                topPadding: 28
                text: Texts.get("skillsBrowsingNote",
                                "Skill files are shown for reference. Browsing does not enable them or connect their tools.")
                color: AppPalette.muted
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }
    }

    SafeMenu {
        id: foldersMenu
        Instantiator {
            model: browser.presentation ? browser.presentation.folders : []
            delegate: SafeMenuItem {
                required property var modelData
                text: modelData.path
                enabled: modelData.exists === true
                onTriggered: browser.presentation.reveal(modelData.path)
            }
            onObjectAdded: function (index, object) { foldersMenu.insertItem(index, object) }
            onObjectRemoved: function (index, object) { foldersMenu.removeItem(object) }
        }
    }
}
