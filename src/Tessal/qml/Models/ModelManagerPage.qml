import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The model manager: the connections list, then, while the built-in engine is active,
// its engine card and automatic selection; the activity and unavailable-model notices;
// the catalogue's coding and helper cards, any other tag and the other installed
// models (built-in engine only); the error row and the memory note. As the main
// window's sheet it has the header, the footer and a 25-pixel inset; on the settings
// page neither. Both hosts build it in a Loader: each opening runs one quiet refresh
// of the model list, stopped when the page goes. The custom tag's text lives here.
ColumnLayout {
    id: page

    property bool showsHeader: true
    property string customModelTag
    readonly property var model: App.model
    readonly property var selection: model ? model.models.selection : null
    readonly property bool builtin: selection !== null && selection.isBuiltinConnection
    readonly property int languageRevision: App.localization ? App.localization.languageRevision : 0
    // Read again when what the page lists may have changed (a transfer's start and end,
    // the choice, the connections), never for a reply's or a transfer's progress.
    readonly property var pageState: model ? (languageRevision, model.models.manager.page)
                                           : ({activityNotice: {}, unavailableNotice: "", footerLabel: "",
                                               footerSymbol: "", footerName: ""})
    readonly property var cards: builtin && pageState.cards ? pageState.cards : []
    readonly property var otherModels: builtin && pageState.otherModels ? pageState.otherModels : []
    readonly property bool asking: content.asking
    property int refreshTicket: 0
    // The tag of a download started from its card, until that card's Pause has the focus.
    property string focusPauseTag: ""
    signal closeRequested

    objectName: "modelManagerPage"
    spacing: 0

    // Gives the keyboard to the first control of the page's content (the connections'
    // first), which the sheet does as it opens.
    function focusFirstControl() {
        const first = content.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    Component.onCompleted: {
        if (page.model)
            page.refreshTicket = page.model.models.manager.startPageRefresh()
    }

    // Opened while no engine is installed, the page shows the engine's card whole: it holds
    // "Get Ollama", where the status line's sentence sends the user. The card stays in view
    // while the blocks above it and the window settle, until the user scrolls.
    property Item engineCard: null
    function revealMissingEngine() {
        if (page.engineCard && page.engineCard.state_ === "notInstalled")
            scroll.reveal(page.engineCard)
    }
    Connections {
        target: content
        function onHeightChanged() { page.revealMissingEngine() }
    }
    Connections {
        target: scroll
        function onHeightChanged() { page.revealMissingEngine() }
        function onMovementStarted() { page.engineCard = null }
    }
    Connections {
        target: page.engineCard
        function onState_Changed() { page.revealMissingEngine() }
    }
    Component.onDestruction: {
        if (page.model)
            page.model.models.manager.cancelPageRefresh(page.refreshTicket)
    }

    ModelManagerHeader {
        Layout.fillWidth: true
        Layout.margins: 25
        visible: page.showsHeader
        onCloseRequested: page.closeRequested()
    }
    Rectangle {
        visible: page.showsHeader
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppPalette.border
    }

    // The page scrolls as one document. The other installed models can be hundreds:
    // only the rows in view exist, in a list that stays over the visible part of their
    // place (rows have one height, so their place is known without building them).
    RevealingFlickable {
        id: scroll
        objectName: "modelManagerScroll"
        readonly property int inset: page.showsHeader ? 25 : 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        scrolledContent: content
        contentHeight: content.implicitHeight + inset * 2
        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: content
            readonly property bool asking: connections.asking
            x: scroll.inset
            y: scroll.inset
            // Without an inset of its own the content keeps clear of the scroll bar.
            width: scroll.width - scroll.inset * 2 - (scroll.inset === 0 && bar.visible ? bar.width + 8 : 0)
            spacing: 22

            ModelConnectionsView {
                id: connections
                Layout.fillWidth: true
            }
            // The built-in engine's blocks exist only while it is the active connection.
            Loader {
                objectName: "builtinEngineBlocks"
                Layout.fillWidth: true
                active: page.builtin
                visible: active
                sourceComponent: ColumnLayout {
                    spacing: 22
                    LocalEngineCard {
                        id: engineCard
                        Layout.fillWidth: true
                        Component.onCompleted: {
                            page.engineCard = engineCard
                            Qt.callLater(page.revealMissingEngine)
                        }
                    }
                    AutomaticSelectionBlock {
                        Layout.fillWidth: true
                    }
                }
            }
            ManagerNotice {
                objectName: "activityNotice"
                visible: (page.pageState.activityNotice.text || "").length > 0
                text: page.pageState.activityNotice.text || ""
                symbol: page.pageState.activityNotice.symbol || ""
            }
            ManagerNotice {
                objectName: "unavailableNotice"
                visible: page.pageState.unavailableNotice.length > 0
                text: page.pageState.unavailableNotice
                symbol: "exclamationmark.circle"
            }
            Loader {
                objectName: "builtinModelBlocks"
                Layout.fillWidth: true
                active: page.builtin
                visible: active
                sourceComponent: ColumnLayout {
                    spacing: 22
                    ColumnLayout {
                        objectName: "codingGroup"
                        Layout.fillWidth: true
                        spacing: 11
                        RowLayout {
                            Layout.fillWidth: true
                            Eyebrow {
                                label: Texts.get("appSettingsCodingOptions", "Coding options")
                                Accessible.role: Accessible.Heading
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            SafeLabel {
                                text: Texts.get("appSettingsOneDownload", "One download at a time")
                                font.pixelSize: 9
                                color: AppPalette.muted
                            }
                        }
                        // Out of the layout: the rows change while shown.
                        RepeatedRows {
                            id: otherCards
                            Layout.fillWidth: true
                            spacing: parent.spacing
                            Repeater {
                                model: page.cards.filter(card => !card.forChat)
                                delegate: ModelCatalogueCard {
                                    required property var modelData
                                    width: otherCards.rowWidth
                                    card: modelData
                                    focusPauseTag: page.focusPauseTag
                                    onDownloadRequested: tag => page.focusPauseTag = tag
                                    onPauseFocused: page.focusPauseTag = ""
                                }
                            }
                        }
                    }
                    ColumnLayout {
                        objectName: "helperGroup"
                        Layout.fillWidth: true
                        spacing: 11
                        Eyebrow {
                            label: Texts.get("appSettingsOptionalHelper", "Optional helper")
                            Accessible.role: Accessible.Heading
                        }
                        // Out of the layout: the rows change while shown.
                        RepeatedRows {
                            id: chatCards
                            Layout.fillWidth: true
                            spacing: parent.spacing
                            Repeater {
                                model: page.cards.filter(card => card.forChat)
                                delegate: ModelCatalogueCard {
                                    required property var modelData
                                    width: chatCards.rowWidth
                                    card: modelData
                                    focusPauseTag: page.focusPauseTag
                                    onDownloadRequested: tag => page.focusPauseTag = tag
                                    onPauseFocused: page.focusPauseTag = ""
                                }
                            }
                        }
                    }
                    CustomModelSection {
                        Layout.fillWidth: true
                        tag: page.customModelTag
                        onTagChanged: page.customModelTag = tag
                    }
                }
            }
            ColumnLayout {
                objectName: "otherInstalledModels"
                Layout.fillWidth: true
                visible: page.builtin && page.otherModels.length > 0
                spacing: 12
                Eyebrow {
                    label: Texts.get("appSettingsOtherModels", "Other models on this computer")
                    Accessible.role: Accessible.Heading
                }
                // The rows' place, as tall as all of them; the rows in view are placed
                // on it, and scrolling hands the same few rows the next models.
                Item {
                    id: rowsPlace
                    readonly property int rowHeight: 58
                    readonly property int stride: rowHeight + 12
                    readonly property int count: page.otherModels.length
                    // The top of the page's view, in the rows' place.
                    readonly property real viewTop: scroll.contentY - content.y - parent.y - y
                    readonly property int first: Math.max(0, Math.min(count - 1, Math.floor(viewTop / stride)))
                    // None while the place is wholly below or above the view.
                    readonly property int shown: viewTop + scroll.height <= 0 || viewTop >= height ? 0
                        : Math.min(count - first, Math.floor((viewTop + scroll.height) / stride) - first + 1)
                    objectName: "otherInstalledModelRows"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(0, count * stride - 12)

                    Repeater {
                        model: rowsPlace.shown
                        delegate: OtherInstalledModelRow {
                            required property int index
                            readonly property int rowIndex: rowsPlace.first + index
                            y: rowIndex * rowsPlace.stride
                            width: rowsPlace.width
                            height: rowsPlace.rowHeight
                            row: page.otherModels[rowIndex] || ({})
                        }
                    }
                }
            }
            RowLayout {
                objectName: "workspaceErrorRow"
                Layout.fillWidth: true
                visible: page.model !== null && page.model.statusLines.errorMessage.length > 0
                spacing: 7
                IconGlyph {
                    Layout.alignment: Qt.AlignTop
                    symbol: "exclamationmark.circle"
                    font.pixelSize: 12
                    color: AppPalette.warning
                }
                SafeSelectableText {
                    Layout.fillWidth: true
                    Accessible.ignored: !visible
                    text: page.model ? page.model.statusLines.errorMessage : ""
                    font.pixelSize: 11
                    color: AppPalette.warning
                }
            }
            SafeLabel {
                objectName: "memoryExplanation"
                Layout.fillWidth: true
                text: Texts.get("appSettingsMemoryExplanation", "Download sizes describe model weights, not total running memory. Context, your editor, and other apps need additional memory. Agent tasks require working native tool calls; Chat can use models without tools.")
                wrapMode: Text.Wrap
                lineHeight: 1.4
                font.pixelSize: 10
                color: AppPalette.muted
            }
        }
    }

    Rectangle {
        visible: page.showsHeader
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppPalette.border
    }
    RowLayout {
        objectName: "modelManagerFooter"
        visible: page.showsHeader
        Layout.fillWidth: true
        Layout.leftMargin: 25
        Layout.rightMargin: 25
        Layout.topMargin: 14
        Layout.bottomMargin: 14
        spacing: 5
        IconGlyph {
            symbol: page.pageState.footerSymbol
            font.pixelSize: 11
            color: AppPalette.muted
        }
        SafeLabel {
            objectName: "footerLabel"
            text: page.pageState.footerLabel
            font.pixelSize: 9
            color: AppPalette.muted
        }
        Item {
            Layout.fillWidth: true
        }
        SafeLabel {
            objectName: "footerName"
            Layout.maximumWidth: page.width / 2
            text: page.pageState.footerName
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 9
            color: AppPalette.muted
        }
    }
}
