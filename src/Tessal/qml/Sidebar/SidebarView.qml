import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The project sidebar: the header (product menu, add menu, search), "New task", the
// search field while searching, the list of pinned items, folders, projects and chats,
// "Scheduled tasks", and the engine footer that opens the model manager. The list is one focus scope: Up
// and Down move, Return or Space opens, Left and Right close or open a folder or
// project, Tab reaches a project's "New chat in project".
Rectangle {
    id: sidebar
    objectName: "sidebarView"

    property var appModel: App.model
    readonly property alias viewState: sidebarViewState
    readonly property alias entries: entryModel
    readonly property alias list: list
    readonly property var modelSelection: appModel ? appModel.models.selection : null

    implicitWidth: 300
    color: AppPalette.surface

    SidebarViewState {
        id: sidebarViewState
        appModel: sidebar.appModel
        onTogglesChanged: {
            const field = searchField.item ? searchField.item.field : null
            if (searchFocused && field && !field.activeFocus)
                field.forceActiveFocus()
            else if (!searchFocused && field && field.activeFocus)
                list.forceActiveFocus()
        }
    }
    SidebarEntries {
        id: entryModel
        viewState: sidebarViewState
        language: App.localization ? App.localization.localeName : "en"
        // A new search, or its end, shows its list from the top.
        property string shownQuery: ""
        onBuilt: {
            if (shownQuery !== sidebarViewState.query) {
                shownQuery = sidebarViewState.query
                list.positionViewAtBeginning()
            }
            sidebar.revealSelectedChat()
            sidebar.pendingReveal = ""
        }
    }

    // A chat selected from elsewhere (a chat link, a notification, a shortcut) comes into
    // view, and once the list has a current row (a click or the keyboard made one) its row
    // becomes the current one, so that the keyboard's outline moves with the selection
    // instead of staying on the row clicked before; a list without one still starts at its
    // first row. Its row may come with the next build (its project opened for it), so the
    // reveal waits for that one too.
    property string pendingReveal: ""
    function revealSelectedChat() {
        if (pendingReveal === "")
            return
        const row = entryModel.indexOf("chat:" + pendingReveal)
        if (row < 0)
            return
        pendingReveal = ""
        list.positionViewAtIndex(row, ListView.Contain)
        if (list.currentIndex >= 0)
            list.currentIndex = row
    }
    Connections {
        target: sidebar.appModel
        function onSelectedConversationIDChanged() {
            sidebar.pendingReveal = sidebar.appModel.conversations.selectedID || ""
            sidebar.revealSelectedChat()
        }
    }

    SidebarRowLook {
        id: rowLook
        textColor: AppPalette.text
        mutedColor: AppPalette.muted
        selectedFill: AppPalette.raised
        hoverFill: AppPalette.selection
        radius: SidebarStyle.rowRadius
        titleSize: SidebarStyle.rowFont
        subtitleSize: SidebarStyle.captionFont
        iconFamily: Icons.family
        iconSize: SidebarStyle.iconFont
    }

    // The rows' menus, one of each for the whole list, and the sheets they ask for.
    // The keyboard's row opens its menu beside it, over the content rather than the rows
    // below; a button's menu drops below the button, a right click's at the pointer. The
    // row a menu belongs to is marked while it shows ("chat:", "folder:" or "project:" and
    // the row's chat, folder or path).
    property string menuRow: ""
    function popupAt(menu, anchor) {
        openMenu = list.activeFocus ? menu : null
        if (!anchor)
            menu.popup()
        else if (anchor === list.currentItem)
            menu.popup(anchor, anchor.width, 0)
        else
            menu.popup(anchor, 0, anchor.height)
    }
    // A closed menu leaves the keyboard with the window's root: it goes back to the list it
    // was opened from, unless what the menu chose took it.
    property var openMenu: null
    Connections {
        target: sidebar.openMenu
        function onClosed() {
            sidebar.openMenu = null
            const focused = sidebar.Window.activeFocusItem
            if (!focused || focused === sidebar.Window.contentItem)
                list.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
    function openChatMenu(id, anchor) {
        chatMenu.conversationID = id
        menuRow = "chat:" + id
        popupAt(chatMenu, anchor)
    }
    function openFolderMenu(id, anchor) {
        folderMenu.active = true
        folderMenu.item.folderID = id
        menuRow = "folder:" + id
        popupAt(folderMenu.item, anchor)
    }
    function openProjectMenu(path, anchor) {
        projectMenu.active = true
        projectMenu.item.path = path
        menuRow = "project:" + path
        popupAt(projectMenu.item, anchor)
    }
    function menuClosed() {
        menuRow = ""
    }
    ChatMenuActions {
        id: chatMenu
        showsDelete: true
        onClosed: sidebar.menuClosed()
        onRenameRequested: id => sidebarViewState.requestRenameChat(id)
        onDeleteRequested: (id, title) => deleteDialog.ask(id, title)
    }
    // Made when first asked for, then kept.
    LazyViewLoader {
        id: folderMenu
        active: false
        viewFile: Qt.resolvedUrl("FolderMenu.qml")
        properties: ({viewState: sidebarViewState})
    }
    LazyViewLoader {
        id: projectMenu
        active: false
        viewFile: Qt.resolvedUrl("ProjectMenu.qml")
        properties: ({viewState: sidebarViewState})
    }
    Connections {
        target: folderMenu.item
        function onClosed() { sidebar.menuClosed() }
    }
    Connections {
        target: projectMenu.item
        function onClosed() { sidebar.menuClosed() }
    }
    LazyViewLoader {
        id: deleteDialog
        active: false
        viewFile: Qt.resolvedUrl("DeleteChatDialog.qml")
        function ask(id, title) {
            active = true
            item.ask(id, title)
        }
        Connections {
            target: deleteDialog.item
            function onConfirmed(id) {
                if (sidebar.appModel)
                    sidebar.appModel.conversations.actions.chooseChatMenuEntry(id, "delete")
            }
        }
    }
    SidebarSheets {
        viewState: sidebarViewState
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Layout.leftMargin: 12
            Layout.rightMargin: 8
            spacing: 6

            AbstractButton {
                id: brand
                objectName: "productMenuButton"
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                padding: 4
                contentItem: Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.productName
                        textFormat: Text.PlainText
                        IsolatedText.active: true
                        color: AppPalette.text
                        font.pixelSize: SidebarStyle.brandFont
                        font.bold: true
                        Accessible.ignored: true
                    }
                    IconGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "chevron.down"
                        color: AppPalette.muted
                        font.pixelSize: SidebarStyle.headerDisclosureFont + 5
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: brand.hovered || productMenu.visible ? AppPalette.selection : "transparent"
                    border.width: brand.visualFocus ? 2 : 0
                    border.color: AppPalette.controlAccent
                }
                onClicked: productMenu.popup(brand, 0, brand.height)
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: Texts.productName
                Accessible.onPressAction: clicked()

                SafeMenu {
                    id: productMenu
                    title: Texts.productName
                    SafeMenuItem {
                        text: Texts.get("sidebarNewTask", "New task")
                        onTriggered: sidebarViewState.newTask()
                    }
                    SafeMenuItem {
                        text: Texts.get("sidebarOpenProject", "Open project…")
                        onTriggered: if (sidebar.appModel) sidebar.appModel.workspace.projects.chooseWorkspace()
                    }
                    SafeMenuItem {
                        objectName: "productNewFolder"
                        text: Texts.get("sidebarNewFolder", "New folder…")
                        onTriggered: sidebarViewState.requestNewFolder("")
                    }
                    MenuDivider {}
                    SafeMenuItem {
                        objectName: "productArchivedChats"
                        text: Texts.get("sidebarArchivedChats", "Archived chats")
                        onTriggered: sidebarViewState.showsArchivedChats = true
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            IconButton {
                id: addButton
                objectName: "addToSidebar"
                symbol: "plus"
                symbolSize: 17
                toolTipText: Texts.get("sidebarAddToSidebar", "Add to sidebar")
                onClicked: addMenu.popup(addButton, 0, addButton.height)
                SafeMenu {
                    id: addMenu
                    title: Texts.get("sidebarAddToSidebar", "Add to sidebar")
                    SafeMenuItem {
                        text: Texts.get("sidebarOpenProject", "Open project…")
                        onTriggered: if (sidebar.appModel) sidebar.appModel.workspace.projects.chooseWorkspace()
                    }
                    SafeMenuItem {
                        objectName: "addNewFolder"
                        text: Texts.get("sidebarNewFolder", "New folder…")
                        onTriggered: sidebarViewState.requestNewFolder("")
                    }
                }
            }
            NotificationBell {
                feed: sidebar.appModel ? sidebar.appModel.notifications.feed : null
                isPresented: sidebarViewState.showsNotifications
                onToggled: sidebarViewState.showsNotifications = !sidebarViewState.showsNotifications
            }
            IconButton {
                objectName: "sidebarSearchButton"
                symbol: "magnifyingglass"
                symbolSize: 17
                toolTipText: Texts.get("sidebarSearch", "Search")
                onClicked: sidebarViewState.openSearch()
            }
        }

        SidebarActionRow {
            objectName: "newTaskRow"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            symbol: "square.and.pencil"
            text: Texts.get("sidebarNewTask", "New task")
            toolTipText: text + " (Ctrl+N)"
            onClicked: sidebarViewState.newTask()
        }

        // The list layer; the notification panel takes its place while it is open.
        ColumnLayout {
            id: listLayer
            objectName: "sidebarListLayer"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            opacity: sidebarViewState.showsNotifications ? 0 : 1
            enabled: !sidebarViewState.showsNotifications
            Accessible.ignored: sidebarViewState.showsNotifications

            Loader {
                id: searchField
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 6
                active: sidebarViewState.showsSearchField
                // A layout keeps an unloaded loader's last height unless it is hidden; under
                // the notification panel it is hidden too, which keeps its text.
                visible: active && !sidebarViewState.showsNotifications
                sourceComponent: Rectangle {
                    readonly property alias field: field
                    implicitHeight: 32
                    radius: 8
                    color: AppPalette.field

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 4
                        spacing: 6
                        IconGlyph {
                            symbol: "magnifyingglass"
                            color: AppPalette.muted
                            font.pixelSize: SidebarStyle.iconFont
                        }
                        TextField {
                            id: field
                            objectName: "sidebarSearchField"
                            Layout.fillWidth: true
                            background: Item {}
                            color: AppPalette.text
                            placeholderText: Texts.get("sidebarSearchPlaceholder", "Search projects and chats")
                            placeholderTextColor: AppPalette.muted
                            font.pixelSize: SidebarStyle.detailFont
                            leftPadding: 0
                            text: sidebar.appModel ? sidebar.appModel.sidebar.state.sidebarSearchText : ""
                            onTextEdited: sidebar.appModel.sidebar.state.sidebarSearchText = text
                            onActiveFocusChanged: if (activeFocus !== sidebarViewState.searchFocused) sidebarViewState.searchFocused = activeFocus
                            Keys.onReturnPressed: event => event.accepted = true
                            Keys.onEnterPressed: event => event.accepted = true
                            Keys.onEscapePressed: sidebarViewState.clearSearch()
                            Keys.onDownPressed: list.forceActiveFocus()
                            Component.onCompleted: if (sidebarViewState.searchFocused) forceActiveFocus()
                            Accessible.name: Texts.get("sidebarSearchAccessibility", "Search projects, chats, and folders")
                        }
                        IconButton {
                            objectName: "clearSidebarSearch"
                            symbol: "xmark.circle.fill"
                            symbolSize: 15
                            toolTipText: Texts.get("sidebarClearSearch", "Clear search")
                            onClicked: sidebarViewState.clearSearch()
                        }
                    }
                }
            }

            ListView {
                id: list
                objectName: "sidebarList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 4
                // Hidden under the notification panel, so that its rows leave the
                // accessibility tree (the layer's own flag hides only the layer); a hidden
                // list keeps its rows and its scroll position.
                visible: !sidebarViewState.showsNotifications
                clip: true
                model: entryModel
                spacing: SidebarStyle.rowSpacing
                leftMargin: SidebarStyle.listMargin
                rightMargin: SidebarStyle.listMargin
                bottomMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: false
                currentIndex: -1
                activeFocusOnTab: true
                highlightFollowsCurrentItem: false
                reuseItems: false
                // No rows made ahead of the view: a search's keystroke replaces the rows in
                // view, and those ahead cost the same frame again; scrolling makes a row as
                // it comes into view.
                cacheBuffer: 0
                // The keyboard's place in the list: one outline over the current row, not one per row.
                highlight: Rectangle {
                    objectName: "sidebarKeyboardOutline"
                    readonly property Item row: list.currentItem
                    visible: row !== null && list.activeFocus && row.interactive
                    x: row ? row.x : 0
                    y: row ? row.y : 0
                    width: row ? row.width : 0
                    height: row ? row.height : 0
                    z: 2
                    color: "transparent"
                    radius: SidebarStyle.rowRadius
                    border.width: 2
                    border.color: AppPalette.controlAccent
                }
                Accessible.role: Accessible.List
                Accessible.name: Texts.get("sidebarListName", "Projects and chats")

                delegate: SidebarEntryRow {
                    required property int index
                    required property int depth
                    viewState: sidebarViewState
                    menus: sidebar
                    look: rowLook
                    x: Math.min(depth * 20, 120)
                    width: list.width - list.leftMargin - list.rightMargin - x
                    keyboardCurrent: list.activeFocus && ListView.isCurrentItem
                    onTapped: {
                        list.currentIndex = index
                        list.forceActiveFocus(Qt.MouseFocusReason)
                    }
                }

                function isInteractive(i) {
                    const item = itemAtIndex(i)
                    return item ? item.interactive : false
                }
                function step(direction) {
                    let i = currentIndex
                    for (;;) {
                        i += direction
                        if (i < 0 || i >= count)
                            return
                        positionViewAtIndex(i, ListView.Contain)
                        if (isInteractive(i)) {
                            currentIndex = i
                            return
                        }
                    }
                }
                onActiveFocusChanged: if (activeFocus && (currentIndex < 0 || !isInteractive(currentIndex))) step(1)
                Keys.onUpPressed: step(-1)
                Keys.onDownPressed: step(1)
                Keys.onReturnPressed: if (currentItem) currentItem.activate()
                Keys.onEnterPressed: if (currentItem) currentItem.activate()
                Keys.onSpacePressed: if (currentItem) currentItem.activate()
                Keys.onMenuPressed: if (currentItem) currentItem.openMenu(currentItem)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) && currentItem) {
                        currentItem.openMenu(currentItem)
                        event.accepted = true
                    }
                }
                Keys.onLeftPressed: if (currentItem) currentItem.setExpanded(false)
                Keys.onRightPressed: if (currentItem) currentItem.setExpanded(true)
                Keys.onTabPressed: event => {
                    const project = currentItem ? currentItem.projectRow : null
                    if (project && project.newChatButton && !project.newChatButton.activeFocus) {
                        project.newChatButton.forceActiveFocus(Qt.TabFocusReason)
                        event.accepted = true
                    } else {
                        event.accepted = false
                    }
                }
            }
        }

        // The scheduled tasks, marked while their sheet is open.
        SidebarActionRow {
            objectName: "scheduledTasksRow"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            readonly property var navigation: sidebar.appModel ? sidebar.appModel.navigation : null
            symbol: "clock"
            text: Texts.get("scheduledTasks", "Scheduled tasks")
            selected: navigation !== null && navigation.showScheduledTasks
            onClicked: if (navigation) navigation.showScheduledTasks = true
        }

        // The engine footer.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }
        AbstractButton {
            id: footer
            objectName: "engineFooter"
            Layout.fillWidth: true
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            padding: 12
            readonly property bool connected: sidebar.modelSelection ? sidebar.modelSelection.isConnected : false
            readonly property string label: sidebar.modelSelection ? sidebar.modelSelection.connectionLabel : ""
            readonly property string detail: sidebarViewState.footerDetail
            contentItem: RowLayout {
                spacing: 8
                Rectangle {
                    Layout.preferredWidth: 5
                    Layout.preferredHeight: 5
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                    radius: 2.5
                    color: footer.connected ? AppPalette.success : AppPalette.warning
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    SafeLabel {
                        Layout.fillWidth: true
                        text: footer.label
                        wrapMode: Text.Wrap
                        font.pixelSize: SidebarStyle.detailFont
                        Accessible.ignored: true
                    }
                    // Wrapped as the first line is: a translation longer than the sidebar is
                    // read whole ("Без API-ключів · На вашому комп’ютері").
                    SafeLabel {
                        objectName: "engineFooterDetail"
                        Layout.fillWidth: true
                        text: footer.detail
                        wrapMode: Text.Wrap
                        color: AppPalette.muted
                        font.pixelSize: SidebarStyle.captionFont
                        Accessible.ignored: true
                    }
                }
            }
            background: Rectangle {
                color: footer.hovered ? AppPalette.selection : "transparent"
                border.width: footer.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            onClicked: sidebarViewState.showModelManager()
            Accessible.role: Accessible.Button
            // Its words are its name; the rail's button already bears "Manage Models…".
            Accessible.name: footer.label + " · " + footer.detail
            Accessible.description: Texts.get("sidebarManageModels", "Manage Models…")
            Accessible.onPressAction: clicked()
            Loader {
                active: footer.hovered
                sourceComponent: SafeToolTip {
                    visible: true
                    text: Texts.get("sidebarManageModels", "Manage Models…")
                }
            }
        }
    }

    // Over the list layer, in its place, while the bell has it open.
    LazyViewLoader {
        active: sidebarViewState.showsNotifications
        x: listLayer.x
        y: listLayer.y
        width: listLayer.width
        height: listLayer.height
        viewFile: Qt.resolvedUrl("../Notifications/NotificationsPanel.qml")
        properties: () => ({appModel: sidebar.appModel})
    }
}
