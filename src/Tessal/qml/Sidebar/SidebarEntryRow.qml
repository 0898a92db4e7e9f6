import QtQuick
import QtQuick.Controls.Basic
import Tessal

// One row of the sidebar list, drawn for its kind: a section header or hint (no clicks,
// no focus), a folder, a project, a chat, or "Show more" / "Show less". Outside text
// (names, titles, paths) goes only through the plain-text controls.
Item {
    id: entry

    property var viewState
    // The sidebar view, which opens the rows' menus.
    property var menus
    // What the drawn rows are drawn with, one for the list.
    property SidebarRowLook look
    property bool keyboardCurrent: false
    // A click or a right click on the row: the list makes it its current row.
    signal tapped()
    // The entry's roles, typed, as the list sets them.
    required property string kind
    required property string title
    required property string subtitle
    required property string toolTip
    required property string path
    required property string chatID
    required property string folderID
    required property bool expanded
    required property bool selected
    required property bool isPinned
    required property bool showsProject
    required property bool unread
    required property bool failed
    required property bool searching
    readonly property bool interactive: kind === "folder" || kind === "project" || kind === "chat"
                                        || kind === "overflow"
    readonly property var projectRow: kind === "project" ? loader.item : null

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    function activate() {
        if (kind === "folder")
            viewState.toggleFolder(folderID)
        else if (kind === "project")
            loader.item.open()
        else if (kind === "chat")
            viewState.selectChat(chatID)
        else if (kind === "overflow")
            viewState.toggleShowsAll(path)
    }
    // The row's menu, from the Menu key or a right click (`anchor` null: at the pointer).
    function openMenu(anchor) {
        if (!menus)
            return
        if (kind === "folder")
            menus.openFolderMenu(folderID, anchor)
        else if (kind === "project")
            loader.item.openMenu(anchor)
        else if (kind === "chat")
            menus.openChatMenu(chatID, anchor)
    }
    // Left (false) and Right (true) on a folder or a project.
    function setExpanded(wanted) {
        if (kind === "folder" && expanded !== wanted)
            viewState.setFolderExpanded(folderID, wanted)
        else if (kind === "project" && expanded !== wanted)
            viewState.setProjectExpanded(path, wanted)
    }

    // An opaque ground under every row, across the list and its spacing: Qt's software
    // renderer then merges what a keystroke redraws into one rectangle instead of a region
    // of every title and mark, which was most of the drawing of a search.
    Rectangle {
        x: -entry.x - SidebarStyle.listMargin
        y: -SidebarStyle.rowSpacing / 2
        width: entry.width + entry.x + 2 * SidebarStyle.listMargin
        height: entry.height + SidebarStyle.rowSpacing
        color: AppPalette.surface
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

    Component {
        id: sectionRow
        Item {
            implicitHeight: label.implicitHeight + 18 + 8
            SafeLabel {
                id: label
                x: 8
                y: 18
                width: parent.width - 16
                text: entry.title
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
                text: entry.title
                wrapMode: Text.Wrap
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.detailFont
            }
        }
    }

    // Chat, folder and overflow rows are each one drawn item with its clicks, tool tip and
    // marks made only while shown: a search can make thirty rows in one frame, and each
    // object a row makes is paid thirty times. To assistive technology each row is a
    // button.
    Component {
        id: folderRow
        SidebarRowItem {
            id: folder
            look: entry.look
            title: entry.title
            menuOpen: entry.menus ? entry.menus.menuRow === "folder:" + entry.folderID : false
            leadingGlyph: Icons.glyph(entry.expanded ? "folder.fill" : "folder")
            trailingGlyph: Icons.glyph(entry.expanded ? "chevron.down" : "chevron.right")
            textLeft: 32
            textRight: width - 8
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (point, button) => {
                    entry.tapped()
                    button === Qt.RightButton ? entry.openMenu(null) : entry.viewState.toggleFolder(entry.folderID)
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.focused: entry.keyboardCurrent
            Accessible.description: entry.expanded ? Texts.get("sidebarCollapseFolder", "Collapse folder")
                                                   : Texts.get("sidebarExpandFolder", "Expand folder")
            Accessible.onPressAction: entry.viewState.toggleFolder(entry.folderID)
            Loader {
                active: folder.hovered && (entry.toolTip !== entry.title || folder.titleTruncated)
                sourceComponent: SafeToolTip {
                    visible: true
                    text: entry.toolTip
                }
            }
        }
    }

    Component {
        id: projectRowComponent
        ProjectRow {
            viewState: entry.viewState
            menus: entry.menus
            path: entry.path
            title: entry.title
            detail: entry.subtitle
            expanded: entry.expanded
            searching: entry.searching
            keyboardCurrent: entry.keyboardCurrent
            onTapped: entry.tapped()
        }
    }

    // A chat: the marks at its end, the tool tip while its title is cut short.
    Component {
        id: chatRow
        SidebarRowItem {
            id: chat
            readonly property bool working: entry.viewState.isChatActive(entry.chatID, entry.viewState.activity)
            readonly property bool marked: working || entry.failed || entry.isPinned || entry.unread
            look: entry.look
            title: entry.title
            subtitle: entry.subtitle
            selected: entry.selected
            menuOpen: entry.menus ? entry.menus.menuRow === "chat:" + entry.chatID : false
            leadingGlyph: entry.showsProject ? Icons.glyph("bubble.left") : ""
            textLeft: entry.showsProject ? 32 : 8
            textRight: marks.item ? marks.x - 8 : width - 8
            // The marks, right to left, made only while one is shown: working, failed and
            // pinned one at a time, in that order, and the unread dot 8 pixels before it.
            Loader {
                id: marks
                x: chat.width - 8 - width
                anchors.verticalCenter: parent.verticalCenter
                active: chat.marked
                sourceComponent: Row {
                    spacing: 8
                    Rectangle {
                        objectName: "unreadDot"
                        visible: entry.unread
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: AppPalette.text
                        Accessible.role: Accessible.Indicator
                        Accessible.name: Texts.get("headerUnread", "Unread")
                    }
                    Loader {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sourceComponent !== null
                        sourceComponent: chat.working ? workingMark
                                                      : entry.failed ? failedMark : entry.isPinned ? pinMark : null
                    }
                }
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (point, button) => {
                    entry.tapped()
                    button === Qt.RightButton ? entry.openMenu(null) : entry.viewState.selectChat(entry.chatID)
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.focused: entry.keyboardCurrent
            Accessible.description: entry.subtitle
            Accessible.selected: entry.selected
            Accessible.onPressAction: entry.viewState.selectChat(entry.chatID)
            // The tool tip repeats the title: only while the row cuts it short.
            Loader {
                active: chat.hovered && (entry.toolTip !== entry.title || chat.titleTruncated)
                sourceComponent: SafeToolTip {
                    visible: true
                    text: entry.toolTip
                }
            }
        }
    }

    Component {
        id: workingMark
        ProgressSpinner {
            objectName: "workingMark"
            implicitWidth: 16
            implicitHeight: 16
            running: true
            Accessible.role: Accessible.Indicator
            Accessible.name: Texts.get("workspaceWorking", "Working")
        }
    }

    Component {
        id: failedMark
        IconGlyph {
            objectName: "failedMark"
            symbol: "exclamationmark.circle"
            color: AppPalette.warning
            font.pixelSize: SidebarStyle.iconFont
            Accessible.ignored: false
            Accessible.role: Accessible.Indicator
            Accessible.name: Texts.get("statusResponseFailed", "Response failed")
        }
    }

    Component {
        id: pinMark
        IconGlyph {
            objectName: "pinMark"
            symbol: "pin.fill"
            color: AppPalette.muted
            font.pixelSize: SidebarStyle.pinFont + 2
        }
    }

    Component {
        id: overflowRow
        SidebarRowItem {
            look: entry.look
            title: entry.title
            muted: true
            textRight: width - 8
            TapHandler {
                onTapped: {
                    entry.tapped()
                    entry.viewState.toggleShowsAll(entry.path)
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.focused: entry.keyboardCurrent
            Accessible.onPressAction: entry.viewState.toggleShowsAll(entry.path)
        }
    }
}
