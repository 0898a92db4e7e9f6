import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// OpenAI's billing page inside the Billing settings page: a header with the page's
// host, refresh, open in the browser and close; a hint; the load failure or the
// sign-in that needs the browser; and the web view. The Billing page shows it while its
// BillingBrowserModel holds a request. `showsWebView` false keeps the page's own parts
// without starting the web engine.
ColumnLayout {
    id: page

    required property var browser
    property bool showsWebView: true

    objectName: "openAIBillingPage"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            SafeLabel {
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: Texts.get("billingOfficialPage", "Official OpenAI billing")
                font: SettingsStyle.body
                Accessible.role: Accessible.Heading
            }
            SafeLabel {
                objectName: "billingPageHost"
                Layout.fillWidth: true
                visible: page.browser.host.length > 0
                elide: Text.ElideRight
                text: page.browser.host
                font: SettingsStyle.detail
                color: AppPalette.muted
            }
        }
        ProgressSpinner {
            objectName: "billingPageLoading"
            visible: page.browser.phase === "loading"
            running: visible
            implicitWidth: 16
            implicitHeight: 16
            Accessible.ignored: true
        }
        IconButton {
            objectName: "billingPageRefresh"
            minimumTarget: 28
            symbol: "arrow.clockwise"
            symbolSize: 16
            foreground: AppPalette.text
            toolTipText: Texts.get("balanceRefresh", "Refresh")
            onClicked: page.browser.open()
        }
        IconButton {
            objectName: "billingPageOpenBrowser"
            minimumTarget: 28
            visible: page.browser.dashboardURL.length > 0
            symbol: "arrow.up.right.square"
            symbolSize: 16
            foreground: AppPalette.text
            toolTipText: Texts.get("billingOpenBrowser", "Open in browser")
            onClicked: page.browser.openInBrowser()
        }
        IconButton {
            objectName: "billingPageClose"
            minimumTarget: 28
            symbol: "xmark"
            symbolSize: 16
            foreground: AppPalette.text
            toolTipText: Texts.get("billingClosePage", "Close billing page")
            onClicked: page.browser.close()
        }
    }

    SafeLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: Texts.get("billingOrganizationHint",
                        "Sign in and choose the organization used by your API key. The page shows OpenAI’s actual balance.")
        font: SettingsStyle.detail
        color: AppPalette.muted
    }

    SafeLabel {
        objectName: "billingPageMessage"
        Layout.fillWidth: true
        visible: text.length > 0
        wrapMode: Text.Wrap
        text: page.browser.phase === "failed"
              ? Texts.get("billingLoadFailed", "Could not load OpenAI billing. Refresh or open it in your browser.")
              : page.browser.phase === "browserSignInRequired"
                ? Texts.get("billingBrowserSignIn",
                            "This sign-in needs your browser. Open OpenAI billing in your browser to view the real balance.")
                : ""
        font: SettingsStyle.body
        color: AppPalette.warning
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 360

        // By its file, so that the web engine's module is loaded only when the page shows:
        // loading it starts the engine's graphics.
        Loader {
            anchors.fill: parent
            anchors.margins: 1
            active: page.showsWebView
            Component.onCompleted: setSource("BillingWebView.qml", {"browser": page.browser})
        }
        // The outline over the page's edge; the view itself is clipped to the frame.
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: AppPalette.border
        }
    }
}
