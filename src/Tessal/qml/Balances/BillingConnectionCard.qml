import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One connection's balance on the Billing page: its name, the balance badge, whose
// balance it is and when it was fetched, what it means or why it is missing, a refresh
// and the provider's billing page in the user's browser. `entry` is one of the balances
// model's cards; the card keeps nothing of its own.
SettingsCard {
    id: card

    property var entry: ({})
    property var balances: null

    objectName: "billingConnectionCard"
    Accessible.role: Accessible.Grouping
    Accessible.name: entry.name || ""

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 18
        Layout.bottomMargin: 18
        spacing: 8

        SafeLabel {
            objectName: "billingConnectionName"
            Layout.fillWidth: true
            text: card.entry.name || ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 18
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        SafeSelectableText {
            objectName: "billingBadge"
            Layout.fillWidth: true
            text: card.entry.badge || ""
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }
        SafeLabel {
            objectName: "billingScope"
            visible: card.entry.hasSnapshot === true
            Accessible.ignored: !visible
            text: card.entry.scope || ""
            font: SettingsStyle.body
            color: AppPalette.muted
        }
        SafeLabel {
            objectName: "billingUpdated"
            visible: card.entry.hasSnapshot === true
            Accessible.ignored: !visible
            text: Texts.get("balanceUpdated", "Updated") + " " + (card.entry.updated || "")
            font: SettingsStyle.detail
            color: AppPalette.muted
        }
        SafeLabel {
            objectName: "billingExplanation"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: card.entry.explanation || ""
            font: SettingsStyle.body
            color: AppPalette.muted
        }
        RowLayout {
            spacing: 12
            QuietButton {
                id: refresh
                objectName: "billingRefresh"
                text: Texts.get("balanceRefresh", "Refresh")
                foreground: AppPalette.text
                enabled: card.entry.canRefresh === true
                contentItem: Row {
                    spacing: 6
                    ProgressSpinner {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.entry.refreshing === true
                        running: visible
                        width: 14
                        height: 14
                        Accessible.ignored: true
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: refresh.text
                        textFormat: Text.PlainText
                        font: refresh.font
                        color: AppPalette.text
                        Accessible.ignored: true
                    }
                }
                onClicked: card.balances.refresh(card.entry.id)
            }
            QuietButton {
                objectName: "billingOpenBilling"
                visible: card.entry.hasBilling === true
                text: Texts.get("balanceOpenBilling", "Open billing")
                foreground: AppPalette.text
                onClicked: card.balances.openBilling(card.entry.id)
            }
        }
    }
}
