import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The browser bar under the tab strip: back, forward, reload or stop, the address field
// with its site icon, "Open in default browser", and an error line. Bound to the selected
// website tab's browser model, or idle (null) on other tabs, where an address can still
// be typed. Typed text is resolved only on Return, by the tabs presentation. The field
// shows the address decoded as far as that is safe to read; the lock shows only while
// the https page has not failed.
Rectangle {
    id: bar
    objectName: "workspaceAddressBar"

    // The window's TessalWorkspaceTabsPresentation.
    property QtObject presentation
    // The selected website tab's TessalWorkspaceBrowserModel, or null for the idle bar.
    property QtObject browser

    readonly property string address: browser ? browser.address : ""
    readonly property string displayAddress: browser ? browser.displayAddress : ""
    readonly property bool isSecure: browser ? browser.isSecure : false
    readonly property bool isLoading: browser ? browser.isLoading : false

    // Puts the keyboard into the address field, its text selected.
    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }

    // On show and on every tab change, once the tab's model has been handed in.
    function syncWithTab() {
        field.text = bar.displayAddress
        if (barState.isHomeTab)
            field.forceActiveFocus()
        else if (field.activeFocus)
            field.focus = false
    }

    color: AppPalette.canvas
    implicitHeight: column.implicitHeight

    WorkspaceAddressBarState {
        id: barState
        presentation: bar.presentation
        onSelectedTabIDChanged: Qt.callLater(bar.syncWithTab)
    }

    onDisplayAddressChanged: if (!field.activeFocus) field.text = displayAddress
    Component.onCompleted: Qt.callLater(syncWithTab)

    Shortcut {
        sequence: "Ctrl+L"
        context: Qt.WindowShortcut
        onActivated: bar.focusField()
    }

    Column {
        id: column
        width: parent.width

        RowLayout {
            width: parent.width
            height: 46
            spacing: 8

            Item { Layout.preferredWidth: 4 }

            IconButton {
                objectName: "browserBack"
                symbol: "chevron.left"
                symbolSize: 16
                foreground: AppPalette.text
                implicitWidth: 28
                implicitHeight: 28
                toolTipText: Texts.get("browserBack", "Back")
                enabled: bar.browser !== null && bar.browser.canGoBack
                onClicked: bar.browser.goBack()
            }
            IconButton {
                objectName: "browserForward"
                symbol: "chevron.right"
                symbolSize: 16
                foreground: AppPalette.text
                implicitWidth: 28
                implicitHeight: 28
                toolTipText: Texts.get("browserForward", "Forward")
                enabled: bar.browser !== null && bar.browser.canGoForward
                onClicked: bar.browser.goForward()
            }
            IconButton {
                objectName: "browserReloadOrStop"
                symbol: bar.isLoading ? "xmark" : "arrow.clockwise"
                symbolSize: 16
                foreground: AppPalette.text
                implicitWidth: 28
                implicitHeight: 28
                toolTipText: bar.isLoading ? Texts.get("browserStop", "Stop loading")
                                           : Texts.get("browserReload", "Reload")
                enabled: bar.browser !== null && bar.address.length > 0
                // Decided by the loading state at the moment of the click.
                onClicked: bar.browser.isLoading ? bar.browser.stop() : bar.browser.reload()
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.preferredHeight: 28
                radius: 14
                color: AppPalette.field

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8

                    IconButton {
                        objectName: "browserSiteIcon"
                        symbol: bar.isSecure ? "lock" : "globe"
                        symbolSize: 13
                        padding: 0
                        toolTipText: Texts.get("browserSiteInformation", "Site information")
                        Accessible.description: bar.isSecure ? Texts.get("browserSecureConnection", "Secure connection")
                                                             : ""
                        onClicked: bar.focusField()
                    }
                    TextField {
                        id: field
                        objectName: "browserAddressField"
                        Layout.fillWidth: true
                        background: null
                        padding: 0
                        color: AppPalette.text
                        selectionColor: AppPalette.controlAccent
                        selectedTextColor: AppPalette.text
                        placeholderText: Texts.get("browserAddressPlaceholder", "Search or enter a URL")
                        placeholderTextColor: AppPalette.muted
                        font.pixelSize: 13
                        selectByMouse: true
                        Accessible.name: placeholderText
                        // A refused address keeps the focus and the text; the error line says why.
                        // An accepted one gives way to the address the tab now shows, which
                        // changed while the field still had the focus.
                        onAccepted: {
                            if (barState.submit(text)) {
                                field.focus = false
                                field.text = bar.displayAddress
                            }
                        }
                    }
                }
            }

            IconButton {
                objectName: "browserOpenExternal"
                symbol: "arrow.up.right.square"
                symbolSize: 15
                foreground: AppPalette.text
                implicitWidth: 28
                implicitHeight: 28
                toolTipText: Texts.get("browserOpenExternal", "Open in default browser")
                enabled: bar.address.length > 0
                onClicked: barState.openExternally(bar.address)
            }

            Item { Layout.preferredWidth: 4 }
        }

        SafeLabel {
            objectName: "browserAddressError"
            visible: text.length > 0
            width: parent.width
            leftPadding: 12
            rightPadding: 12
            bottomPadding: 8
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: AppPalette.muted
            text: barState.errorText
        }

        Rectangle {
            width: parent.width
            height: 1
            color: AppPalette.border
        }
    }
}
