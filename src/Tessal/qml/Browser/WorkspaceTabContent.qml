import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tessal

// What the selected workspace tab shows, as layers over each other: the conversation
// (the item placed inside), every website tab that has a browser, the tools page of a
// home tab and the editor of a page tab. The conversation and the website tabs are built
// once and kept: an unselected conversation is transparent, disabled and hidden from
// accessibility (and hidden), so its scroll position stays; an unselected website is not visible and
// stays loaded. Closing a page with unsaved edits asks here.
Item {
    id: content

    property QtObject presentation
    // The conversation workspace.
    property alias conversation: conversationLayer.data

    readonly property string selectedKind: presentation ? presentation.selectedKind : "conversation"
    readonly property string selectedID: presentation ? presentation.selectedTabID : ""
    readonly property string pageTabID: selectedKind === "page" ? selectedID : ""

    Item {
        id: conversationLayer
        objectName: "conversationLayer"
        anchors.fill: parent
        readonly property bool shown: content.selectedKind === "conversation"
        opacity: shown ? 1 : 0
        enabled: shown
        // Hidden too: assistive technology lists an ignored item's children all the same.
        // A hidden item keeps its size, so the transcript keeps its scroll position.
        visible: shown
        Accessible.ignored: !shown
    }

    // The website tabs, in strip order, each kept for as long as its tab and browser are.
    TabListModel {
        id: websites
    }
    readonly property var websiteTabs: presentation ? presentation.websiteTabs : []
    function syncWebsites() {
        websites.sync(websiteTabs.map(entry => ({ id: entry.id, kind: "website", title: "" })))
    }
    onWebsiteTabsChanged: syncWebsites()
    Component.onCompleted: syncWebsites()
    Repeater {
        model: websites
        delegate: WorkspaceWebTab {
            required tabID
            objectName: "websiteLayer"
            anchors.fill: parent
            browser: {
                content.websiteTabs
                return content.presentation ? content.presentation.browserFor(tabID) : null
            }
            visible: content.selectedID === tabID
            enabled: visible
        }
    }

    // The tools page of a home tab, at most 700 pixels wide and centred, loaded with the
    // first home tab.
    Loader {
        objectName: "homeLayer"
        anchors.fill: parent
        active: content.selectedKind === "home" && content.presentation !== null
        sourceComponent: Rectangle {
            color: AppPalette.canvas
            Flickable {
                id: scroller
                anchors.fill: parent
                contentWidth: width
                contentHeight: tools.implicitHeight + 48
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }
                LazyViewLoader {
                    id: tools
                    x: (scroller.width - width) / 2
                    y: 24
                    width: Math.min(700, scroller.width - 48)
                    viewFile: Qt.resolvedUrl("../Tools/WorkspaceToolsView.qml")
                    properties: ({ presentation: content.presentation })
                }
            }
        }
    }

    // The page editor, made afresh for each page tab and loaded with the first; its draft
    // lives in the presentation.
    LazyViewLoader {
        id: pageLayer
        objectName: "pageLayer"
        anchors.fill: parent
        active: false
        property string shownID: content.pageTabID
        onShownIDChanged: {
            active = false
            active = shownID.length > 0
        }
        viewFile: Qt.resolvedUrl("WorkspacePageTab.qml")
        properties: function () {
            return { presentation: content.presentation, tabID: pageLayer.shownID }
        }
    }

    // "Save changes before closing this tab?", open exactly while a close waits.
    Dialog {
        id: unsaved
        objectName: "unsavedPageDialog"
        readonly property string pendingID: content.presentation ? content.presentation.pendingCloseTabID : ""
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 20
        closePolicy: Popup.CloseOnEscape
        onPendingIDChanged: pendingID.length > 0 ? open() : close()
        title: Texts.get("browserCloseUnsavedTitle", "Save changes before closing this tab?")
        background: Rectangle {
            color: AppPalette.raised
            border.color: AppPalette.border
            radius: 10
        }
        header: SafeLabel {
            text: unsaved.title
            padding: 20
            bottomPadding: 0
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        onOpened: saveButton.forceActiveFocus()
        // Escape and every other dismissal close nothing.
        onClosed: if (content.presentation && pendingID.length > 0) content.presentation.cancelPendingClose()

        contentItem: RowLayout {
            spacing: 8
            Accessible.role: Accessible.Dialog
            Accessible.name: unsaved.title

            AccentButton {
                id: saveButton
                objectName: "unsavedSave"
                text: Texts.get("browserSave", "Save")
                onClicked: content.presentation.savePendingCloseTab(unsaved.pendingID)
            }
            SafeButton {
                objectName: "unsavedDiscard"
                text: Texts.get("browserDiscard", "Discard")
                foreground: AppPalette.danger
                onClicked: content.presentation.discardPendingCloseTab(unsaved.pendingID)
            }
            SafeButton {
                objectName: "unsavedCancel"
                text: Texts.get("browserCancel", "Cancel")
                onClicked: content.presentation.cancelPendingClose()
            }
        }
    }
}
