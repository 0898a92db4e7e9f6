import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The settings screen, shown in the settings window and as the main window's settings
// page: the searchable sidebar of the sections, a rule, and the selected section's
// title and page. The selection is shared by both views (the navigation state); the
// search text is this view's own.
Rectangle {
    id: view

    readonly property var model: App.model
    readonly property var navigation: model ? model.navigation : null

    objectName: "settingsView"
    implicitWidth: 901
    implicitHeight: 700
    color: AppPalette.canvas

    SettingsSearch {
        id: search
        navigation: view.navigation
    }
    Connections {
        target: App.localization
        function onLanguageChanged() { search.languageChanged() }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The sidebar.
        Rectangle {
            objectName: "settingsSidebar"
            // Narrower in a main window narrower than the settings window, so that the
            // page keeps its room.
            readonly property int sideWidth: view.width >= 901 ? 280 : 220
            Layout.preferredWidth: sideWidth
            Layout.minimumWidth: sideWidth
            Layout.maximumWidth: sideWidth
            Layout.fillHeight: true
            color: AppPalette.surface

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.topMargin: 20
                spacing: 26

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 18
                    SafeLabel {
                        text: Texts.get("sidebarSettings", "Settings")
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                    }
                    // The search field.
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 36
                        radius: 18
                        color: AppPalette.raised
                        border.width: searchField.activeFocus ? 2 : 0
                        border.color: AppPalette.controlAccent

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 4
                            IconGlyph {
                                symbol: "magnifyingglass"
                                color: AppPalette.muted
                                font.pixelSize: 12
                                Accessible.ignored: true
                            }
                            TextField {
                                id: searchField
                                objectName: "settingsSearchField"
                                Layout.fillWidth: true
                                background: null
                                padding: 0
                                font.pixelSize: 13
                                color: AppPalette.text
                                placeholderText: Texts.get("settingsSearch", "Search settings")
                                placeholderTextColor: AppPalette.muted
                                text: search.search
                                onTextEdited: search.search = text
                                Accessible.name: Texts.get("settingsSearch", "Search settings")
                                Keys.onDownPressed: rows.focusSelected()
                            }
                            IconButton {
                                objectName: "settingsClearSearch"
                                visible: search.search.length > 0
                                symbol: "xmark.circle.fill"
                                toolTipText: Texts.get("sidebarClearSearch", "Clear search")
                                onClicked: {
                                    search.search = ""
                                    searchField.forceActiveFocus()
                                }
                            }
                        }
                    }
                }

                Flickable {
                    id: rows
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentHeight: groupsColumn.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    function focusSelected() {
                        for (let g = 0; g < groupRepeater.count; ++g) {
                            const group = groupRepeater.itemAt(g)
                            if (group && group.focusRow(search.selectedSection))
                                return
                        }
                    }

                    ColumnLayout {
                        id: groupsColumn
                        width: rows.width
                        spacing: 26

                        // Out of the layout: the rows change while shown.
                        RepeatedRows {
                            id: resultGroups
                            Layout.fillWidth: true
                            // Found nothing, the groups take no room and the line that
                            // says so stands under the field.
                            visible: search.hasResults && children.length > 1
                            spacing: parent.spacing
                            Repeater {
                                id: groupRepeater
                                model: search.groups
                                delegate: ColumnLayout {
                                    id: groupItem
                                    required property var modelData
                                    required property int index
                                    objectName: "settingsGroup_" + index
                                    width: resultGroups.rowWidth
                                    spacing: 4
                                    // A group the search leaves empty hides.
                                    visible: modelData.rows.some(row => search.matching.indexOf(row.section) >= 0)

                                    function focusRow(section) {
                                        for (let r = 0; r < rowRepeater.count; ++r) {
                                            const row = rowRepeater.itemAt(r)
                                            if (row && row.section === section) {
                                                row.forceActiveFocus()
                                                return true
                                            }
                                        }
                                        return false
                                    }

                                    SafeLabel {
                                        Layout.leftMargin: 12
                                        text: groupItem.modelData.title
                                        color: AppPalette.muted
                                        Accessible.role: Accessible.Heading
                                        Accessible.ignored: !groupItem.visible
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        // Out of the layout: the rows change while shown.
                                        RepeatedRows {
                                            id: groupRows
                                            Layout.fillWidth: true
                                            spacing: parent.spacing
                                            Repeater {
                                                id: rowRepeater
                                                model: groupItem.modelData.rows
                                                delegate: AbstractButton {
                                                    id: row
                                                    required property var modelData
                                                    readonly property int section: modelData.section
                                                    readonly property bool selected: search.selectedSection === section
                                                    objectName: "settingsRow_" + modelData.key
                                                    visible: search.matching.indexOf(section) >= 0
                                                    Accessible.ignored: !visible
                                                    width: groupRows.rowWidth
                                                    // A name longer than the narrow sidebar wraps.
                                                    implicitHeight: Math.max(34, implicitContentHeight + 12)
                                                    focusPolicy: Qt.StrongFocus
                                                    text: modelData.title
                                                    leftPadding: 12
                                                    rightPadding: 12
                                                    contentItem: RowLayout {
                                                        spacing: 12
                                                        IconGlyph {
                                                            Layout.preferredWidth: 18
                                                            symbol: row.modelData.symbol
                                                            color: AppPalette.text
                                                            font.pixelSize: 13
                                                            Accessible.ignored: true
                                                        }
                                                        Text {
                                                            Layout.fillWidth: true
                                                            text: row.text
                                                            textFormat: Text.PlainText
                                                            IsolatedText.active: true
                                                            wrapMode: Text.Wrap
                                                            color: AppPalette.text
                                                            font.pixelSize: 13
                                                            Accessible.ignored: true
                                                        }
                                                    }
                                                    background: Rectangle {
                                                        radius: 8
                                                        color: row.selected ? AppPalette.raised : "transparent"
                                                        border.width: row.visualFocus ? 2 : 0
                                                        border.color: AppPalette.controlAccent
                                                    }
                                                    Accessible.role: Accessible.ListItem
                                                    Accessible.name: text
                                                    Accessible.selectable: true
                                                    Accessible.selected: selected
                                                    Accessible.onPressAction: clicked()
                                                    Keys.onReturnPressed: clicked()
                                                    Keys.onEnterPressed: clicked()
                                                    Keys.onSpacePressed: clicked()
                                                    Keys.onUpPressed: step(-1)
                                                    Keys.onDownPressed: step(1)
                                                    function step(by) {
                                                        const next = search.neighbour(section, by)
                                                        if (next === section)
                                                            return
                                                        search.select(next)
                                                        rows.focusSelected()
                                                    }
                                                    onClicked: search.select(section)
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        SafeLabel {
                            objectName: "settingsSidebarNoResults"
                            Layout.fillWidth: true
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            wrapMode: Text.Wrap
                            visible: !search.hasResults
                            text: Texts.get("settingsNoResults", "No matching settings")
                            font.pixelSize: 12
                            color: AppPalette.muted
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: AppPalette.border
        }

        // The detail column.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            SafeLabel {
                objectName: "settingsPageTitle"
                Layout.leftMargin: 44
                Layout.rightMargin: 44
                Layout.topMargin: 40
                Layout.bottomMargin: 32
                Layout.maximumWidth: 800
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: search.pageTitle
                font.pixelSize: 28
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            Loader {
                objectName: "settingsPage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: {
                    if (!search.hasResults)
                        return noResults
                    switch (search.selectedSection) {
                    case Navigation.sectionModels: return modelsPage
                    case Navigation.sectionBilling: return billingPage
                    case Navigation.sectionMacControls: return computerPage
                    case Navigation.sectionGeneral: return generalPage
                    case Navigation.sectionVoice: return voicePage
                    case Navigation.sectionPlugins: return pluginsPage
                    default: return scrollPage
                    }
                }
            }
        }
    }

    // Each page's file is loaded the first time it shows.
    Component {
        id: noResults
        Item {
            SafeLabel {
                objectName: "settingsNoResults"
                x: 44
                width: parent.width - 88
                wrapMode: Text.Wrap
                text: Texts.get("settingsNoResults", "No matching settings")
                color: AppPalette.muted
            }
        }
    }
    Component {
        id: modelsPage
        // The page scrolls itself, inside 44 pixels at the sides and the bottom.
        Item {
            LazyViewLoader {
                anchors.fill: parent
                anchors.leftMargin: 44
                anchors.rightMargin: 44
                anchors.bottomMargin: 44
                viewFile: Qt.resolvedUrl("../Models/ModelManagerPage.qml")
                properties: ({ showsHeader: false })
            }
        }
    }
    Component {
        id: billingPage
        LazyViewLoader { viewFile: Qt.resolvedUrl("../Balances/BillingSettingsPage.qml") }
    }
    Component {
        id: computerPage
        LazyViewLoader { viewFile: Qt.resolvedUrl("ComputerSettingsPage.qml") }
    }
    Component {
        id: generalPage
        LazyViewLoader { viewFile: Qt.resolvedUrl("GeneralSettingsPage.qml") }
    }
    Component {
        id: voicePage
        LazyViewLoader { viewFile: Qt.resolvedUrl("VoiceSettingsPage.qml") }
    }
    Component {
        id: pluginsPage
        LazyViewLoader { viewFile: Qt.resolvedUrl("PluginsSettingsPage.qml") }
    }
    Component {
        id: scrollPage
        // A section without a page of its own names itself.
        Flickable {
            contentHeight: pageLine.implicitHeight + 44
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            SafeLabel {
                id: pageLine
                objectName: "settingsPagePlaceholder"
                x: 44
                width: Math.min(800, parent.width - 88)
                wrapMode: Text.Wrap
                text: search.pageTitle
                color: AppPalette.muted
            }
        }
    }
}
