import QtQuick
import QtQuick.Layouts
import Tessal

// A website tab: the page of its browser model. This plain form shows the page's title
// and address as text.
Rectangle {
    id: tab

    property QtObject browser
    property string tabID

    color: AppPalette.canvas

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 6

        SafeLabel {
            Layout.fillWidth: true
            text: tab.browser ? tab.browser.displayTitle : ""
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        SafeLabel {
            Layout.fillWidth: true
            text: tab.browser ? tab.browser.address : ""
            color: AppPalette.muted
            elide: Text.ElideMiddle
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
