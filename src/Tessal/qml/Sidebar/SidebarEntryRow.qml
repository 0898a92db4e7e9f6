import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One row of the sidebar list, drawn for its kind: a section header or hint (no clicks,
// no focus), a folder, a project, a chat, or "Show more" / "Show less". Outside text
// (names, titles, paths) goes only through the plain-text controls.
Item {
    id: entry

    property var viewState
    // The sidebar view, which opens the rows' menus.
    property var menus
    property var row
    property bool keyboardCurrent: false
    readonly property string kind: row ? row.kind : ""
    readonly property bool interactive: kind === "folder" || kind === "project" || kind === "chat"
                                        || kind === "overflow"
    readonly property var projectRow: kind === "project" ? loader.item : null

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    function activate() {
        if (kind === "folder")
            viewState.toggleFolder(row.folderID)
        else if (kind === "project")
            loader.item.open()
        else if (kind === "chat")
            viewState.selectChat(row.chatID)
        else if (kind === "overflow")
            viewState.toggleShowsAll(row.path)
    }
    // The row's menu, from the Menu key or a right click (`anchor` null: at the pointer).
    function openMenu(anchor) {
        if (!menus)
            return
        if (kind === "folder")
            menus.openFolderMenu(row.folderID, anchor)
        else if (kind === "project")
            loader.item.openMenu(anchor)
        else if (kind === "chat")
            menus.openChatMenu(row.chatID, anchor)
    }
    // Left (false) and Right (true) on a folder or a project.
    function setExpanded(expanded) {
        if (kind === "folder" && row.expanded !== expanded)
            viewState.setFolderExpanded(row.folderID, expanded)
        else if (kind === "project" && row.expanded !== expanded)
            viewState.setProjectExpanded(row.path, expanded)
    }

    Loader {
        id: loader
        width: parent.width
        sourceComponent: {
            switch (entry.kind) {
            case "section": return sectionRow
            case "hint": return hintRow
            case "folder": return folderRow
            case "project": return projectRowComponent
            case "chat": return chatRow
            case "overflow": return overflowRow
            }
            return null
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: entry.keyboardCurrent && entry.interactive
        color: "transparent"
        radius: SidebarStyle.rowRadius
        border.width: 2
        border.color: AppPalette.controlAccent
    }

    Component {
        id: sectionRow
        Item {
            implicitHeight: label.implicitHeight + 18 + 8
            SafeLabel {
                id: label
                x: 8
                y: 18
                width: parent.width - 16
                text: entry.row.title
                elide: Text.ElideRight
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.sectionFont
                Accessible.role: Accessible.Heading
            }
        }
    }

    Component {
        id: hintRow
        Item {
            implicitHeight: label.implicitHeight + 16
            SafeLabel {
                id: label
                x: 8
                y: 8
                width: parent.width - 16
                text: entry.row.title
                wrapMode: Text.Wrap
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.detailFont
            }
        }
    }

    Component {
        id: folderRow
        AbstractButton {
            id: folder
            implicitHeight: 32
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            leftPadding: 8
            rightPadding: 8
            contentItem: RowLayout {
                spacing: 8
                IconGlyph {
                    Layout.preferredWidth: 16
                    symbol: entry.row.expanded ? "folder.fill" : "folder"
                    color: AppPalette.muted
                    font.pixelSize: SidebarStyle.iconFont
                }
                SafeLabel {
                    id: folderTitle
                    Layout.fillWidth: true
                    text: entry.row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: SidebarStyle.rowFont
                    Accessible.ignored: true
                }
                IconGlyph {
                    symbol: entry.row.expanded ? "chevron.down" : "chevron.right"
                    color: AppPalette.muted
                    font.pixelSize: SidebarStyle.disclosureFont + 4
                }
            }
            background: SidebarRowBackground {
                isSelected: false
            }
            onClicked: entry.viewState.toggleFolder(entry.row.folderID)
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: entry.openMenu(null)
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.row.title
            Accessible.description: entry.row.expanded ? Texts.get("sidebarCollapseFolder", "Collapse folder")
                                                       : Texts.get("sidebarExpandFolder", "Expand folder")
            Accessible.onPressAction: clicked()
            Loader {
                active: folder.hovered && (entry.row.toolTip !== entry.row.title || folderTitle.truncated)
                sourceComponent: SafeToolTip {
                    visible: true
                    text: entry.row.toolTip
                }
            }
        }
    }

    Component {
        id: projectRowComponent
        ProjectRow {
            viewState: entry.viewState
            menus: entry.menus
            path: entry.row.path
            title: entry.row.title
            detail: entry.row.subtitle
            expanded: entry.row.expanded
            searching: entry.row.searching
            keyboardCurrent: entry.keyboardCurrent
        }
    }

    Component {
        id: chatRow
        AbstractButton {
            id: chat
            readonly property bool working: entry.viewState.isChatActive(entry.row.chatID, entry.viewState.activity)
            implicitHeight: Math.max(32, column.implicitHeight + 8)
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            leftPadding: 8
            rightPadding: 8
            contentItem: RowLayout {
                spacing: 8
                IconGlyph {
                    visible: entry.row.showsProject
                    Layout.preferredWidth: 16
                    symbol: "bubble.left"
                    color: AppPalette.muted
                    font.pixelSize: SidebarStyle.iconFont
                }
                ColumnLayout {
                    id: column
                    Layout.fillWidth: true
                    spacing: 2
                    SafeLabel {
                        id: chatTitle
                        Layout.fillWidth: true
                        text: entry.row.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: SidebarStyle.rowFont
                        Accessible.ignored: true
                    }
                    // The project's name, under chats outside their project only.
                    Loader {
                        Layout.fillWidth: true
                        active: entry.row.subtitle.length > 0
                        visible: active
                        sourceComponent: SafeLabel {
                            text: entry.row.subtitle
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: AppPalette.muted
                            font.pixelSize: SidebarStyle.captionFont
                            Accessible.ignored: true
                        }
                    }
                }
                // The marks are made only while shown: a search can bring thousands of rows.
                Loader {
                    active: entry.row.unread
                    visible: active
                    Layout.preferredWidth: 5
                    Layout.preferredHeight: 5
                    sourceComponent: Rectangle {
                        objectName: "unreadDot"
                        radius: 2.5
                        color: AppPalette.text
                        Accessible.role: Accessible.Indicator
                        Accessible.name: Texts.get("headerUnread", "Unread")
                    }
                }
                // Made only while the chat works: most rows never show it.
                Loader {
                    active: chat.working
                    visible: active
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    sourceComponent: BusyIndicator {
                        objectName: "workingMark"
                        running: true
                        padding: 0
                        Accessible.role: Accessible.Indicator
                        Accessible.name: Texts.get("workspaceWorking", "Working")
                    }
                }
                Loader {
                    active: !chat.working && entry.row.failed
                    visible: active
                    sourceComponent: IconGlyph {
                        objectName: "failedMark"
                        symbol: "exclamationmark.circle"
                        color: AppPalette.warning
                        font.pixelSize: SidebarStyle.iconFont
                        Accessible.ignored: false
                        Accessible.role: Accessible.Indicator
                        Accessible.name: Texts.get("statusResponseFailed", "Response failed")
                    }
                }
                Loader {
                    active: !chat.working && !entry.row.failed && entry.row.isPinned
                    visible: active
                    sourceComponent: IconGlyph {
                        objectName: "pinMark"
                        symbol: "pin.fill"
                        color: AppPalette.muted
                        font.pixelSize: SidebarStyle.pinFont + 2
                    }
                }
            }
            background: SidebarRowBackground {
                isSelected: entry.row.selected
            }
            onClicked: entry.viewState.selectChat(entry.row.chatID)
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: entry.openMenu(null)
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.row.title
            Accessible.description: entry.row.subtitle
            Accessible.selected: entry.row.selected
            Accessible.onPressAction: clicked()
            // The tool tip repeats the title: only while the row cuts it short.
            Loader {
                active: chat.hovered && (entry.row.toolTip !== entry.row.title || chatTitle.truncated)
                sourceComponent: SafeToolTip {
                    visible: true
                    text: entry.row.toolTip
                }
            }
        }
    }

    Component {
        id: overflowRow
        AbstractButton {
            implicitHeight: 32
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            leftPadding: 8
            rightPadding: 8
            contentItem: SafeLabel {
                text: entry.row.title
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.rowFont
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            background: SidebarRowBackground {
                isSelected: false
            }
            onClicked: entry.viewState.toggleShowsAll(entry.row.path)
            Accessible.role: Accessible.Button
            Accessible.name: entry.row.title
            Accessible.onPressAction: clicked()
        }
    }
}
