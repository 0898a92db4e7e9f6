import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The address bar above a website, page or home tab: the selected website's address, or
// an idle field; Return submits the text through the tabs presentation.
Rectangle {
    id: bar

    property QtObject presentation
    property QtObject browser

    implicitHeight: 44
    color: AppPalette.canvas

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        TextField {
            id: field
            objectName: "addressField"
            Layout.fillWidth: true
            text: bar.browser ? bar.browser.address : ""
            placeholderText: Texts.get("browserAddressPlaceholder", "Search or enter a URL")
            color: AppPalette.text
            Accessible.name: Texts.get("browserAddressPlaceholder", "Search or enter a URL")
            onAccepted: if (bar.presentation) bar.presentation.submitAddressText(text)
        }
    }
}
