import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The archived chats, 560 by 480 over the main window: a search over titles, project
// names and paths, and per chat "Restore" (the sheet stays) or "Restore and open" (the
// chat opens and the sheet closes). Done and Escape close it.
ApplicationWindow {
    id: window

    property var viewState
    property string search: ""
    property string error: ""
    // Read again when the search or the chats' actions change.
    property var chats: []
    property bool hasAny: false

    function refresh() {
        chats = viewState ? viewState.archivedChats(search) : []
        hasAny = viewState ? viewState.hasArchivedChats() : false
    }
    onViewStateChanged: refresh()
    onSearchChanged: refresh()
    Connections {
        target: window.viewState && window.viewState.appModel ? window.viewState.appModel.conversations.actions : null
        function onMenuChanged() { window.refresh() }
    }

    signal dismissed

    function restore(id, open) {
        const failure = viewState.restoreArchivedChat(id, open)
        if (failure === null || failure === undefined) {
            error = ""
            if (open)
                close()
        } else {
            error = String(failure)
        }
    }

    objectName: "archivedChatsWindow"
    title: Texts.get("sidebarArchivedChats", "Archived chats")
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 560
    height: 480
    minimumWidth: 560
    minimumHeight: 480
    color: AppPalette.canvas
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.placeholderText: AppPalette.muted

    Component.onCompleted: {
        refresh()
        show()
        searchField.forceActiveFocus()
    }
    onClosing: dismissed()

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 25
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("sidebarArchivedChats", "Archived chats")
                font.pixelSize: 15
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            SafeButton {
                objectName: "archivedChatsDone"
                text: Texts.get("sidebarDone", "Done")
                onClicked: window.close()
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("sidebarArchivedChatsHint", "Restore a chat to return it to the sidebar.")
            wrapMode: Text.Wrap
            color: AppPalette.muted
            font.pixelSize: SidebarStyle.detailFont
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 32
            radius: 8
            color: AppPalette.field
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                IconGlyph {
                    symbol: "magnifyingglass"
                    color: AppPalette.muted
                    font.pixelSize: SidebarStyle.iconFont
                }
                TextField {
                    id: searchField
                    objectName: "archivedChatsSearch"
                    Layout.fillWidth: true
                    background: Item {}
                    leftPadding: 0
                    color: AppPalette.text
                    font.pixelSize: SidebarStyle.rowFont
                    placeholderText: Texts.get("sidebarSearchArchivedChats", "Search archived chats")
                    placeholderTextColor: AppPalette.muted
                    onTextEdited: window.search = text
                    Accessible.name: Texts.get("sidebarSearchArchivedChats", "Search archived chats")
                }
            }
        }
        SafeLabel {
            objectName: "archivedChatsError"
            Layout.fillWidth: true
            visible: window.error.length > 0
            // As the state keeps it, so that it follows the interface language.
            text: window.viewState && window.viewState.restoreFailure.length > 0 ? window.viewState.restoreFailure
                                                                                 : window.error
            wrapMode: Text.Wrap
            color: AppPalette.warning
            font.pixelSize: SidebarStyle.detailFont
        }
        ListView {
            id: list
            objectName: "archivedChatsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.chats.length > 0
            clip: true
            spacing: 6
            model: window.chats
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("sidebarArchivedChats", "Archived chats")
            delegate: Rectangle {
                id: card
                required property var modelData
                width: list.width - 12
                implicitHeight: cardColumn.implicitHeight + 24
                radius: 8
                color: AppPalette.surface
                ColumnLayout {
                    id: cardColumn
                    x: 12
                    y: 12
                    width: card.width - 24
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        // The stored title comes on one line (text::oneLine) and is drawn on one.
                        SafeLabel {
                            objectName: "archivedChatTitle"
                            Layout.fillWidth: true
                            text: card.modelData.title
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font.pixelSize: SidebarStyle.rowFont
                        }
                        SafeLabel {
                            text: card.modelData.date
                            color: AppPalette.muted
                            font.pixelSize: SidebarStyle.detailFont
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: card.modelData.path.length > 0
                        spacing: 6
                        IconGlyph {
                            symbol: "folder"
                            color: AppPalette.muted
                            font.pixelSize: SidebarStyle.iconFont
                        }
                        SafeLabel {
                            id: projectLabel
                            Layout.fillWidth: true
                            text: card.modelData.projectName
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            color: AppPalette.muted
                            font.pixelSize: SidebarStyle.detailFont
                            HoverHandler {
                                id: pathHover
                            }
                            SafeToolTip {
                                visible: pathHover.hovered
                                text: card.modelData.path
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Item {
                            Layout.fillWidth: true
                        }
                        SafeButton {
                            objectName: "archivedChatRestore"
                            text: Texts.get("sidebarRestoreChat", "Restore")
                            font.pixelSize: SidebarStyle.detailFont
                            // Every card has these two buttons: the name says whose they are.
                            Accessible.name: Texts.get("sidebarRestoreChatNamed", "Restore %@")
                                             .replace("%@", () => IsolatedText.shown(card.modelData.title))
                            onClicked: window.restore(card.modelData.id, false)
                        }
                        SafeButton {
                            objectName: "archivedChatRestoreAndOpen"
                            text: Texts.get("sidebarRestoreAndOpen", "Restore and open")
                            font.pixelSize: SidebarStyle.detailFont
                            Accessible.name: Texts.get("sidebarRestoreAndOpenNamed", "Restore and open %@")
                                             .replace("%@", () => IsolatedText.shown(card.modelData.title))
                            onClicked: window.restore(card.modelData.id, true)
                        }
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.chats.length === 0
            spacing: 8
            Item {
                Layout.fillHeight: true
            }
            IconGlyph {
                Layout.alignment: Qt.AlignHCenter
                symbol: "archivebox"
                color: AppPalette.muted
                font.pixelSize: 28
            }
            SafeLabel {
                objectName: "archivedChatsEmpty"
                Layout.alignment: Qt.AlignHCenter
                text: window.hasAny ? Texts.get("sidebarNoMatchingArchivedChats", "No matching archived chats")
                                    : Texts.get("sidebarNoArchivedChats", "No archived chats")
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.rowFont
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
