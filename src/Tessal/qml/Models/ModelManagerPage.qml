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
    readonly property var selection: model ? model.modelSelection : null
    readonly property bool builtin: selection !== null && selection.isBuiltinConnection
    readonly property int languageRevision: App.localization ? App.localization.revision : 0
    // Read again when what the page lists may have changed (a transfer's start and end,
    // the choice, the connections), never for a reply's or a transfer's progress.
    readonly property var pageState: model ? (model.managerRevision, languageRevision, model.managerPage())
                                           : ({activityNotice: {}, unavailableNotice: "", footerLabel: "",
                                               footerSymbol: "", footerName: ""})
    readonly property var cards: builtin && pageState.cards ? pageState.cards : []
    readonly property var otherModels: builtin && pageState.otherModels ? pageState.otherModels : []
    readonly property bool asking: scroll.headerItem !== null && scroll.headerItem.asking
    property int refreshTicket: 0
    signal closeRequested

    objectName: "modelManagerPage"
    spacing: 0

    Component.onCompleted: {
        if (page.model)
            page.refreshTicket = page.model.startPageRefresh()
    }
    Component.onDestruction: {
        if (page.model)
            page.model.cancelPageRefresh(page.refreshTicket)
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

    // One list: the blocks above the other installed models are its header, those
    // models its rows (built only while in view, however many there are) and the error
    // row and the memory note its footer.
    ListView {
        id: scroll
        objectName: "modelManagerScroll"
        readonly property int inset: page.showsHeader ? 25 : 0
        // Without an inset of its own the content keeps clear of the scroll bar.
        readonly property real innerWidth: width - inset * 2 - (inset === 0 && bar.visible ? bar.width + 8 : 0)
        Layout.fillWidth: true
        Layout.fillHeight: true
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        spacing: 12
        model: page.builtin ? page.otherModels : []
        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        header: Item {
            readonly property bool asking: connections.asking
            width: scroll.width
            implicitHeight: headerColumn.implicitHeight + scroll.inset + (otherHeading.visible ? 12 : 0)

            ColumnLayout {
                id: headerColumn
                x: scroll.inset
                y: scroll.inset
                width: scroll.innerWidth
                spacing: 22

                ModelConnectionsView {
                    id: connections
                    Layout.fillWidth: true
                }
                LocalEngineCard {
                    Layout.fillWidth: true
                    visible: page.builtin
                }
                AutomaticSelectionBlock {
                    Layout.fillWidth: true
                    visible: page.builtin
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
                ColumnLayout {
                    objectName: "codingGroup"
                    Layout.fillWidth: true
                    visible: page.builtin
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
                    Repeater {
                        model: page.cards.filter(card => !card.forChat)
                        delegate: ModelCatalogueCard {
                            required property var modelData
                            Layout.fillWidth: true
                            card: modelData
                        }
                    }
                }
                ColumnLayout {
                    objectName: "helperGroup"
                    Layout.fillWidth: true
                    visible: page.builtin
                    spacing: 11
                    Eyebrow {
                        label: Texts.get("appSettingsOptionalHelper", "Optional helper")
                        Accessible.role: Accessible.Heading
                    }
                    Repeater {
                        model: page.cards.filter(card => card.forChat)
                        delegate: ModelCatalogueCard {
                            required property var modelData
                            Layout.fillWidth: true
                            card: modelData
                        }
                    }
                }
                CustomModelSection {
                    Layout.fillWidth: true
                    visible: page.builtin
                    tag: page.customModelTag
                    onTagChanged: page.customModelTag = tag
                }
                // The heading of the other installed models; the rows follow it.
                Eyebrow {
                    id: otherHeading
                    objectName: "otherInstalledModels"
                    visible: page.builtin && page.otherModels.length > 0
                    label: Texts.get("appSettingsOtherModels", "Other models on this computer")
                    Accessible.role: Accessible.Heading
                }
            }
        }

        delegate: OtherInstalledModelRow {
            required property var modelData
            x: scroll.inset
            width: scroll.innerWidth
            row: modelData
        }

        footer: Item {
            width: scroll.width
            implicitHeight: footerColumn.implicitHeight + 22 + scroll.inset

            ColumnLayout {
                id: footerColumn
                x: scroll.inset
                y: 22
                width: scroll.innerWidth
                spacing: 22

                RowLayout {
                    objectName: "workspaceErrorRow"
                    Layout.fillWidth: true
                    visible: page.model !== null && page.model.workspaceErrorMessage.length > 0
                    spacing: 7
                    IconGlyph {
                        Layout.alignment: Qt.AlignTop
                        symbol: "exclamationmark.circle"
                        font.pixelSize: 12
                        color: AppPalette.warning
                    }
                    SafeSelectableText {
                        Layout.fillWidth: true
                        text: page.model ? page.model.workspaceErrorMessage : ""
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
