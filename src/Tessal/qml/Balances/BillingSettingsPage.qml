import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The Billing page of the settings: the OpenAI card first, then one balance card for
// each saved connection whose balance Tessal can fetch itself (OpenRouter, DeepSeek), in
// saved order. It scrolls itself inside 44 pixels at the sides and the bottom, and the
// cards are at most 800 pixels wide. A minute's tick redraws the cards, so a balance
// turns into its last-known form once it grows stale; the tick never starts a refresh.
// While its BillingBrowserModel holds a request, OpenAI's billing page takes the place
// of the cards; leaving the page or hiding its window closes that page.
Item {
    id: page

    readonly property var balances: App.model ? App.model.balances : null
    property int tick: 0
    readonly property var cards: balances ? (tick, App.localization ? App.localization.languageRevision : 0, balances.cards)
                                          : []

    objectName: "billingSettingsPage"

    // The embedded page's model, owned by the page for as long as it shows.
    readonly property QtObject billingBrowser: BillingBrowserModel {}
    Component.onCompleted: BillingWeb.refresh()
    Component.onDestruction: page.billingBrowser.close()
    Connections {
        target: page.Window.window
        function onVisibleChanged() {
            if (!page.Window.window.visible)
                page.billingBrowser.close()
        }
    }
    // The card list comes back with the sign-out state as it now is.
    Connections {
        target: page.billingBrowser
        function onChanged() {
            if (!page.billingBrowser.hasRequest)
                BillingWeb.refresh()
        }
    }

    Loader {
        anchors.fill: parent
        anchors.leftMargin: 44
        anchors.rightMargin: 44
        anchors.bottomMargin: 44
        active: page.billingBrowser.hasRequest
        sourceComponent: OpenAIBillingPage {
            browser: page.billingBrowser
        }
    }

    Timer {
        interval: 60000
        repeat: true
        running: true
        onTriggered: page.tick += 1
    }

    Flickable {
        id: scroller
        visible: !page.billingBrowser.hasRequest
        anchors.fill: parent
        anchors.leftMargin: 44
        anchors.rightMargin: 44
        anchors.bottomMargin: 44
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(800, scroller.width)
            spacing: 24

            OpenAIBillingCard {
                Layout.fillWidth: true
                browser: page.billingBrowser
            }
            // Out of the layout: the rows change while shown.
            RepeatedRows {
                id: billingCards
                Layout.fillWidth: true
                spacing: parent.spacing
                Repeater {
                    model: page.cards
                    delegate: BillingConnectionCard {
                        required property var modelData
                        width: billingCards.rowWidth
                        entry: modelData
                        balances: page.balances
                    }
                }
            }
        }
    }
}
