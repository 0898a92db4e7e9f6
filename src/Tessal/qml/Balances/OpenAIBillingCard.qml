import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The OpenAI card of the Billing page: an API key cannot read an OpenAI organisation's
// credit, so the card explains that and opens OpenAI's own billing page, inside the
// settings (through `browser`, the page's BillingBrowserModel) or in the user's browser.
// It also signs the embedded page out, while its profile holds anything.
SettingsCard {
    id: card

    required property var browser

    objectName: "openAIBillingCard"
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.get("billingOpenAI", "OpenAI")

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 18
        Layout.bottomMargin: 18
        spacing: 8

        RowLayout {
            spacing: 8
            IconGlyph {
                symbol: "creditcard"
                font.pixelSize: 18
                color: AppPalette.text
                Accessible.ignored: true
            }
            SafeLabel {
                text: Texts.get("billingOpenAI", "OpenAI")
                font.pixelSize: 18
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
        }
        SafeLabel {
            text: Texts.get("billingApiCreditBalance", "API credit balance")
            font: SettingsStyle.body
        }
        SafeLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Texts.get("billingOpenAIDescription",
                            "View your actual balance on OpenAI’s official billing page. Sign in to your OpenAI account; your API key does not provide this balance.")
            font: SettingsStyle.body
            color: AppPalette.muted
        }
        // The buttons wrap onto further lines where the card is too narrow for one, in any
        // language; a button wider than the card on its own is as wide as the card.
        Flow {
            id: buttons
            objectName: "billingButtons"
            Layout.topMargin: 8
            Layout.fillWidth: true
            spacing: 12
            QuietButton {
                objectName: "billingViewBalance"
                width: Math.min(implicitWidth, buttons.width)
                wrapMode: Text.Wrap
                text: Texts.get("billingViewBalance", "View OpenAI balance")
                foreground: AppPalette.text
                onClicked: card.browser.open()
            }
            QuietButton {
                objectName: "billingOpenBrowser"
                width: Math.min(implicitWidth, buttons.width)
                wrapMode: Text.Wrap
                visible: card.browser.dashboardURL.length > 0
                text: Texts.get("billingOpenBrowser", "Open in browser")
                foreground: AppPalette.text
                onClicked: card.browser.openInBrowser()
            }
            QuietButton {
                objectName: "billingSignOut"
                width: Math.min(implicitWidth, buttons.width)
                wrapMode: Text.Wrap
                enabled: BillingWeb.holdsData
                text: Texts.get("billingSignOut", "Sign out of OpenAI billing")
                foreground: AppPalette.text
                onClicked: BillingWeb.signOut()
            }
        }
    }
}
