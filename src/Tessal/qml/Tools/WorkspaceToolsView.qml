import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Tessal

// The workspace tools page: the tools grid, the saved websites ("Suggested"), the local
// pages, the recent items with "Open file…", and the library's error with "Retry". Every
// action that opens or selects a tab goes through `performTool`, which runs it at once
// unless the host (the tools sheet) keeps it for later.
ColumnLayout {
    id: view

    required property QtObject presentation
    property var performTool: function (action) { action() }
    property bool showsAllRecents: false

    readonly property var links: presentation ? presentation.linkItems : []
    readonly property var pages: presentation ? presentation.pageItems : []
    readonly property var recents: presentation ? presentation.recentItems : []
    readonly property var recentRows: presentation ? presentation.recentRows(recents.length, showsAllRecents)
                                                   : { "shown": 0, "offersToggle": false }
    readonly property var visibleRecents: recents.slice(0, recentRows.shown)
    readonly property string libraryError: presentation && presentation.library ? presentation.library.errorMessage : ""

    spacing: 24

    function openRecent(item) {
        if (item.kind !== "file") {
            performTool(() => presentation.openRecent(item.id))
            return
        }
        openFile(presentation.openRecent(item.id))
    }
    function openFile(url) {
        if (url.length === 0)
            return
        const refusal = RecentFileOpener.open(url)
        if (!refusal.key)
            presentation.recordOpenedFile(url)
        else
            presentation.setLibraryError(refusal.key, refusal.fallback)
    }

    WorkspaceToolsGrid {
        Layout.fillWidth: true
        performTool: function (action) {
            view.performTool(() => {
                view.presentation.selectTab(view.presentation.conversationTabID)
                action()
            })
        }
        onNewPageRequested: view.performTool(() => view.presentation.openNewPage())
    }

    // Saved websites.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            SafeLabel {
                text: Texts.get("toolsSuggested", "Suggested")
                font.weight: Font.Medium
            }
            Item {
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "toolsAddLink"
                symbol: "plus"
                title: Texts.get("toolsAddLink", "Add website")
                toolTipText: title
                onClicked: linkEditor.active = true
            }
        }
        SafeLabel {
            visible: view.links.length === 0
            text: Texts.get("toolsNoLinks", "Save websites here for quick access.")
            color: AppPalette.muted
        }
        // A positioner, not a layout: the tiles change while shown. The columns share the
        // width; a tile is never narrower than a pixel, since a grid places none of zero width.
        Grid {
            id: linkGrid
            objectName: "toolsLinkGrid"
            Layout.fillWidth: true
            visible: view.links.length > 0
            columns: Math.max(1, Math.floor((view.width + columnSpacing) / (120 + columnSpacing)))
            readonly property real tileWidth: Math.max(1, (width - columnSpacing * (columns - 1)) / columns)
            rowSpacing: 14
            columnSpacing: 14

            Repeater {
                model: view.links
                delegate: AbstractButton {
                    id: linkTile
                    required property var modelData
                    objectName: "toolsLinkTile"
                    width: linkGrid.tileWidth
                    height: 90
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.description: LinkAddress.shown(modelData.url)
                    Accessible.onPressAction: clicked()
                    onClicked: {
                        const id = modelData.id
                        view.performTool(() => view.presentation.openLinkByID(id))
                    }
                    contentItem: ColumnLayout {
                        spacing: 14
                        IconGlyph {
                            Layout.alignment: Qt.AlignHCenter
                            symbol: "globe"
                            font.pixelSize: 30
                            color: AppPalette.controlAccent
                        }
                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: linkTile.modelData.title
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: AppPalette.text
                            font.pixelSize: 13
                            Accessible.ignored: true
                        }
                    }
                    background: Rectangle {
                        radius: 10
                        color: linkTile.down ? AppPalette.raised : "transparent"
                        border.width: linkTile.visualFocus ? 2 : 0
                        border.color: AppPalette.controlAccent
                    }
                    Loader {
                        active: linkTile.hovered
                        sourceComponent: SafeToolTip {
                            objectName: "toolsLinkToolTip"
                            // Where the website is, as the address field shows an address.
                            text: LinkAddress.shown(linkTile.modelData.url)
                            visible: true
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: linkMenu.popup()
                    }
                    Keys.onMenuPressed: linkMenu.popup()
                    SafeMenu {
                        id: linkMenu
                        SafeMenuItem {
                            text: Texts.get("toolsRemove", "Remove")
                            onTriggered: view.presentation.removeLinkByID(linkTile.modelData.id)
                        }
                    }
                }
            }
        }
    }

    // Saved pages, in a disclosure that starts collapsed.
    ColumnLayout {
        Layout.fillWidth: true
        visible: view.pages.length > 0
        spacing: 0

        AbstractButton {
            id: pagesDisclosure
            objectName: "toolsPagesDisclosure"
            property bool expanded: false
            Layout.fillWidth: true
            checkable: true
            checked: expanded
            focusPolicy: Qt.StrongFocus
            padding: 4
            onClicked: expanded = !expanded
            Accessible.role: Accessible.Button
            Accessible.name: Texts.get("toolsPagesTitle", "Pages")
            Accessible.description: expanded ? Texts.get("appActivityExpanded", "expanded")
                                             : Texts.get("appActivityCollapsed", "collapsed")
            Accessible.onPressAction: clicked()
            contentItem: RowLayout {
                spacing: 6
                IconGlyph {
                    symbol: pagesDisclosure.expanded ? "chevron.down" : "chevron.right"
                    color: AppPalette.muted
                    font.pixelSize: 13
                }
                Text {
                    Layout.fillWidth: true
                    text: Texts.get("toolsPagesTitle", "Pages")
                    textFormat: Text.PlainText
                    color: AppPalette.text
                    font.pixelSize: 13
                    Accessible.ignored: true
                }
            }
            background: Rectangle {
                color: "transparent"
                radius: 6
                border.width: pagesDisclosure.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
        }
        // Out of the layout: the rows change while shown.
        RepeatedRows {
            id: pageRows
            Layout.fillWidth: true
            spacing: parent.spacing
            Repeater {
                model: pagesDisclosure.expanded ? view.pages : []
                delegate: AbstractButton {
                    id: pageRow
                    required property var modelData
                    objectName: "toolsPageRow"
                    width: pageRows.rowWidth
                    padding: 14
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.onPressAction: clicked()
                    onClicked: {
                        const id = modelData.id
                        view.performTool(() => view.presentation.openPageByID(id))
                    }
                    contentItem: RowLayout {
                        spacing: 14
                        IconGlyph {
                            symbol: "doc.badge.plus"
                            color: AppPalette.controlAccent
                            font.pixelSize: 15
                        }
                        Text {
                            Layout.fillWidth: true
                            text: pageRow.modelData.title
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: AppPalette.text
                            font.pixelSize: 13
                            Accessible.ignored: true
                        }
                        Text {
                            text: new Date(pageRow.modelData.updatedAt).toLocaleDateString(
                                      Qt.locale(App.localization ? App.localization.localeName : "en"), Locale.ShortFormat)
                            textFormat: Text.PlainText
                            color: AppPalette.muted
                            font.pixelSize: 11
                            Accessible.ignored: true
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: pageRow.down ? AppPalette.raised : "transparent"
                        border.width: pageRow.visualFocus ? 2 : 0
                        border.color: AppPalette.controlAccent
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: pageMenu.popup()
                    }
                    Keys.onMenuPressed: pageMenu.popup()
                    SafeMenu {
                        id: pageMenu
                        SafeMenuItem {
                            objectName: "toolsDeletePage"
                            text: Texts.get("toolsDeletePage", "Delete page")
                            enabled: view.presentation.canDeletePageByID(pageRow.modelData.id)
                            onTriggered: view.presentation.deletePageByID(pageRow.modelData.id)
                        }
                    }
                }
            }
        }
    }

    // Recent pages, files and websites.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            SafeLabel {
                text: Texts.get("toolsRecents", "Recents")
                font.weight: Font.Medium
            }
            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "toolsOpenFile"
                text: Texts.get("toolsOpenFile", "Open file…")
                foreground: AppPalette.muted
                font.pixelSize: 11
                onClicked: fileChooser.open()
            }
        }
        SafeLabel {
            visible: view.recents.length === 0
            text: Texts.get("toolsNoRecents", "Pages and files you open appear here.")
            color: AppPalette.muted
        }
        Rectangle {
            Layout.fillWidth: true
            visible: view.recents.length > 0
            implicitHeight: recentList.implicitHeight
            radius: 10
            color: AppPalette.surface
            ColumnLayout {
                id: recentList
                width: parent.width
                spacing: 0
                // Out of the layout: the rows change while shown.
                RepeatedRows {
                    id: recentEntries
                    Layout.fillWidth: true
                    spacing: parent.spacing
                    Repeater {
                        model: view.visibleRecents
                        delegate: WorkspaceRecentRow {
                            required property var modelData
                            objectName: "toolsRecentRow"
                            width: recentEntries.rowWidth
                            presentation: view.presentation
                            item: modelData
                            onClicked: view.openRecent(modelData)
                            onRemoveRequested: view.presentation.removeRecentByID(modelData.id)
                        }
                    }
                }
            }
        }
        QuietButton {
            objectName: "toolsShowAllRecents"
            visible: view.recentRows.offersToggle
            font.pixelSize: 11
            text: view.showsAllRecents ? Texts.get("toolsShowLess", "Show less") : Texts.get("toolsShowAll", "Show all")
            onClicked: view.showsAllRecents = !view.showsAllRecents
        }
    }

    // The library's error.
    ColumnLayout {
        Layout.fillWidth: true
        visible: view.libraryError.length > 0
        spacing: 6
        SafeSelectableText {
            objectName: "toolsLibraryError"
            Layout.fillWidth: true
            text: view.libraryError
            color: AppPalette.muted
            font.pixelSize: 11
        }
        SafeButton {
            objectName: "toolsRetry"
            text: Texts.get("toolsRetry", "Retry")
            onClicked: view.presentation.reloadLibrary()
        }
    }

    FileDialog {
        id: fileChooser
        objectName: "toolsFileChooser"
        fileMode: FileDialog.OpenFile
        currentFolder: App.model ? App.model.workspace.projects.folderChooserStart() : ""
        onAccepted: view.openFile(String(selectedFile))
    }

    Loader {
        id: linkEditor
        active: false
        sourceComponent: WorkspaceLinkEditor {
            presentation: view.presentation
            transientParent: view.Window.window
            onDismissed: Qt.callLater(() => linkEditor.active = false)
        }
    }
}
