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
    property bool keyboardCurrent: false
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

    Component {
        id: folderRow
        Item {
            implicitHeight: 32
            SidebarRowBackground {
                id: folderBackground
                anchors.fill: parent
                isSelected: false
            }
            IconGlyph {
                x: 8
                width: 16
                height: parent.height
                symbol: entry.expanded ? "folder.fill" : "folder"
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.iconFont
            }
            SafeText {
                id: folderTitle
                x: 32
                width: chevron.x - 8 - x
                anchors.verticalCenter: parent.verticalCenter
                text: entry.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: SidebarStyle.rowFont
                Accessible.ignored: true
            }
            IconGlyph {
                id: chevron
                x: parent.width - 8 - width
                height: parent.height
                symbol: entry.expanded ? "chevron.down" : "chevron.right"
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.disclosureFont + 4
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (point, button) => button === Qt.RightButton ? entry.openMenu(null)
                                                                       : entry.viewState.toggleFolder(entry.folderID)
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.description: entry.expanded ? Texts.get("sidebarCollapseFolder", "Collapse folder")
                                                   : Texts.get("sidebarExpandFolder", "Expand folder")
            Accessible.onPressAction: entry.viewState.toggleFolder(entry.folderID)
            Loader {
                active: folderBackground.isHovered && (entry.toolTip !== entry.title || folderTitle.truncated)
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
        }
    }

    // Placed by hand, without layouts, controls or wrapper items: a search can make thirty
    // of these in one frame, and each object a row makes is paid thirty times. Clicks, the
    // menu's right click and the hover come from handlers; to assistive technology the row
    // is a button as the list's other rows are.
    Component {
        id: chatRow
        Item {
            id: chat
            readonly property bool working: entry.viewState.isChatActive(entry.chatID, entry.viewState.activity)
            readonly property bool hasSubtitle: entry.subtitle.length > 0
            // The title and subtitle's column: after the bubble, up to the marks.
            readonly property real textX: entry.showsProject ? 32 : 8
            readonly property real marksX: unread.active ? unread.x : (mark.item ? mark.x : width - 8)
            readonly property real textWidth: marksX - (marksX < width - 8 ? 8 : 0) - textX
            readonly property real textHeight: chatTitle.implicitHeight + (hasSubtitle ? subtitle.height + 2 : 0)
            implicitHeight: Math.max(32, textHeight + 8)
            SidebarRowBackground {
                id: chatBackground
                anchors.fill: parent
                isSelected: entry.selected
            }
            IconGlyph {
                visible: entry.showsProject
                x: 8
                width: 16
                height: parent.height
                symbol: "bubble.left"
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.iconFont
            }
            SafeText {
                id: chatTitle
                x: chat.textX
                y: (chat.height - chat.textHeight) / 2
                width: chat.textWidth
                text: entry.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: SidebarStyle.rowFont
                Accessible.ignored: true
            }
            // The project's name, under chats outside their project only.
            Loader {
                id: subtitle
                x: chat.textX
                y: chatTitle.y + chatTitle.implicitHeight + 2
                width: chat.textWidth
                active: chat.hasSubtitle
                visible: active
                sourceComponent: SafeText {
                    text: entry.subtitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppPalette.muted
                    font.pixelSize: SidebarStyle.captionFont
                    Accessible.ignored: true
                }
            }
            // The marks, right to left, made only while shown: a search can bring thousands
            // of rows. Working, failed and pinned show one at a time, in that order, and the
            // unread dot 8 pixels before it.
            // No mark, no item: a Loader makes nothing from a null component.
            Loader {
                id: mark
                x: chat.width - 8 - width
                anchors.verticalCenter: parent.verticalCenter
                visible: sourceComponent !== null
                sourceComponent: chat.working ? workingMark
                                              : entry.failed ? failedMark : entry.isPinned ? pinMark : null
            }
            Loader {
                id: unread
                x: (mark.item ? mark.x - 8 : chat.width - 8) - width
                anchors.verticalCenter: parent.verticalCenter
                active: entry.unread
                visible: active
                width: 5
                height: 5
                sourceComponent: Rectangle {
                    objectName: "unreadDot"
                    radius: 2.5
                    color: AppPalette.text
                    Accessible.role: Accessible.Indicator
                    Accessible.name: Texts.get("headerUnread", "Unread")
                }
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: (point, button) => button === Qt.RightButton ? entry.openMenu(null)
                                                                       : entry.viewState.selectChat(entry.chatID)
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.description: entry.subtitle
            Accessible.selected: entry.selected
            Accessible.onPressAction: entry.viewState.selectChat(entry.chatID)
            // The tool tip repeats the title: only while the row cuts it short.
            Loader {
                active: chatBackground.isHovered && (entry.toolTip !== entry.title || chatTitle.truncated)
                sourceComponent: SafeToolTip {
                    visible: true
                    text: entry.toolTip
                }
            }
        }
    }

    Component {
        id: workingMark
        BusyIndicator {
            objectName: "workingMark"
            implicitWidth: 16
            implicitHeight: 16
            running: true
            padding: 0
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
        Item {
            implicitHeight: 32
            SidebarRowBackground {
                anchors.fill: parent
                isSelected: false
            }
            SafeText {
                x: 8
                width: parent.width - 16
                height: parent.height
                text: entry.title
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.rowFont
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            TapHandler {
                onTapped: entry.viewState.toggleShowsAll(entry.path)
            }
            Accessible.role: Accessible.Button
            Accessible.name: entry.title
            Accessible.onPressAction: entry.viewState.toggleShowsAll(entry.path)
        }
    }
}
