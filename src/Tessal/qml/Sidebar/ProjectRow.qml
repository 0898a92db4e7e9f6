import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One project of the sidebar: the disclosure (a folder at rest, a chevron under the
// pointer), the name with its distinguishing detail, the count of working chats and the
// "New chat in project" button, shown while the row is hovered, selected or focused.
// Resting on the name schedules the project's information popover.
Item {
    id: row

    property var viewState
    // The sidebar view, which opens the project's menu.
    property var menus
    property string path
    property string title
    property string detail
    property bool expanded
    property bool searching
    property bool keyboardCurrent: false
    // A click or a right click on the row: the list makes it its current row.
    signal tapped()
    readonly property bool selected: viewState ? viewState.isProjectSelected(path, viewState.activity) : false
    readonly property int activeCount: viewState ? viewState.projectActiveCount(path, viewState.activity) : 0
    readonly property bool showsActions: background.isHovered || selected || keyboardCurrent
    readonly property string expansionLabel: expanded ? Texts.get("sidebarCollapseProject", "Collapse project chats")
                                                      : Texts.get("sidebarExpandProject", "Expand project chats")
    // Null while the actions are hidden.
    readonly property Item newChatButton: newChat.item

    implicitHeight: Math.max(32, titleColumn.implicitHeight + 8)

    SidebarHover {
        id: hover
    }
    Component.onDestruction: hover.dismissInfo()

    SidebarRowBackground {
        id: background
        anchors.fill: parent
        isSelected: row.selected
        menuOpen: row.menus ? row.menus.menuRow === "project:" + row.path : false
    }

    function toggle() {
        hover.dismissInfo()
        if (!searching)
            viewState.setProjectExpanded(path, !expanded)
    }
    function open() {
        hover.dismissInfo()
        viewState.openProject(path)
    }
    function openMenu(anchor) {
        hover.dismissInfo()
        if (menus)
            menus.openProjectMenu(path, anchor)
    }
    function startChat() {
        hover.dismissInfo()
        viewState.newChatInProject(path)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: {
            row.tapped()
            row.openMenu(null)
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        AbstractButton {
            id: disclosure
            objectName: "projectDisclosure"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 32
            enabled: !row.searching
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            contentItem: IconGlyph {
                symbol: background.isHovered ? (row.expanded ? "chevron.down" : "chevron.right")
                                             : (row.expanded ? "folder.fill" : "folder")
                color: AppPalette.muted
                font.pixelSize: SidebarStyle.iconFont
            }
            background: Item {}
            onClicked: {
                row.tapped()
                row.toggle()
            }
            Accessible.role: Accessible.Button
            Accessible.name: row.expansionLabel
            Accessible.onPressAction: if (enabled) clicked()
            Loader {
                active: disclosure.hovered
                sourceComponent: SafeToolTip {
                    visible: true
                    text: row.searching ? Texts.get("sidebarClearSearchToExpand", "Clear search to change expansion.")
                                        : row.expansionLabel
                }
            }
        }

        AbstractButton {
            id: titleButton
            objectName: "projectTitle"
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            Layout.fillHeight: true
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            // Plain texts, not labels: a search can make a dozen project rows in one frame,
            // and these two labels' controls were a tenth of what making its rows cost.
            contentItem: ColumnLayout {
                id: titleColumn
                spacing: 2
                SafeText {
                    Layout.fillWidth: true
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: SidebarStyle.rowFont
                    Accessible.ignored: true
                }
                SafeText {
                    Layout.fillWidth: true
                    visible: row.detail.length > 0
                    text: row.detail
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: AppPalette.muted
                    font.pixelSize: SidebarStyle.captionFont
                    Accessible.ignored: true
                }
            }
            background: Item {}
            onClicked: {
                row.tapped()
                row.open()
            }
            onHoveredChanged: hovered ? hover.titleEntered() : hover.titleExited()
            Accessible.role: Accessible.Button
            Accessible.name: row.title
            Accessible.description: row.detail
            Accessible.selected: row.selected
            Accessible.focused: row.keyboardCurrent
            Accessible.onPressAction: row.open()
        }

        // Made when the popover shows: a search can bring hundreds of project rows.
        Loader {
            active: hover.showsInfo
            sourceComponent: Popup {
                id: infoPopup
                objectName: "projectInfoPopup"
                // Named by its project, isolated as the card draws it.
                PopupAccessibility.name: IsolatedText.shown(row.title)
                parent: titleButton
                x: Math.min(titleButton.width - 40, 120)
                y: titleButton.height
                padding: 0
                visible: true
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                background: Item {}
                onClosed: hover.popoverClosed()
                contentItem: ProjectInfoCard {
                    viewState: row.viewState
                    path: row.path
                    onEdit: {
                        hover.dismissInfo()
                        row.viewState.editingProject = row.path
                    }
                    HoverHandler {
                        onHoveredChanged: hovered ? hover.popoverEntered() : hover.popoverExited()
                    }
                }
            }
        }

        // Made only while chats of the project work: most rows never show it.
        Loader {
            active: row.activeCount > 0
            visible: active
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            sourceComponent: ProgressSpinner {
                objectName: "projectActiveIndicator"
                running: true
                padding: 4
                Accessible.role: Accessible.Indicator
                Accessible.name: Texts.plural("sidebarProjectActiveCount", row.activeCount, "%d active", "%d active")
                HoverHandler {
                    id: countHover
                }
                Loader {
                    active: countHover.hovered
                    sourceComponent: SafeToolTip {
                        visible: true
                        text: Texts.plural("sidebarProjectActiveCount", row.activeCount, "%d active", "%d active")
                    }
                }
            }
        }

        // The actions are made while they show (hover, selection, the keyboard): a search can
        // bring hundreds of project rows. Their places stay, so the name never reflows.
        Loader {
            id: actions
            Layout.preferredWidth: 24
            Layout.preferredHeight: 32
            active: row.showsActions
            sourceComponent: IconButton {
                id: actionsButton
                objectName: "projectActions"
                symbol: "ellipsis"
                symbolSize: SidebarStyle.iconFont
                foreground: AppPalette.text
                toolTipText: Texts.get("sidebarProjectActions", "Project actions")
                focusPolicy: Qt.TabFocus
                onClicked: row.openMenu(actionsButton)
            }
        }

        Loader {
            id: newChat
            Layout.preferredWidth: 24
            Layout.preferredHeight: 32
            active: row.showsActions
            sourceComponent: IconButton {
                objectName: "newProjectChat"
                symbol: "square.and.pencil"
                symbolSize: SidebarStyle.iconFont
                foreground: AppPalette.text
                toolTipText: Texts.get("sidebarNewProjectChat", "New chat in project")
                focusPolicy: Qt.TabFocus
                onClicked: row.startChat()
            }
        }
    }
}
