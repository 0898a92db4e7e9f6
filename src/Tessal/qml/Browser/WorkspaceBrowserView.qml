import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The content area of a website tab, back to front: the page (the live web view, or the
// agent's reader while it drives the tab), a "Loading…" badge while a navigation runs,
// and an opaque error panel with Retry while the model holds an error. Everything shown
// is the model's; Retry is its one control.
Rectangle {
    id: browserView

    // The tab's TessalWorkspaceBrowserModel.
    property QtObject browser
    // The tab's identity, which keys the reader's picture.
    property string tabID

    color: AppPalette.canvas

    // A fresh web view and coordinator each time the reader hands the tab back; the view
    // (and the web engine with it) exists only while a live page is shown. The page is
    // loaded by name, so that the web module loads with the first live page.
    Loader {
        id: page
        objectName: "browserPage"
        anchors.fill: parent
        active: browserView.browser !== null && !browserView.browser.isReaderDriven
        sourceComponent: Loader {
            Component.onCompleted: setSource("WorkspaceWebPage.qml", {"browser": browserView.browser})
        }
    }

    // The agent's reader: the picture of the page it reads, which takes no input. A reload
    // or a navigation hands the tab to the live page above.
    Item {
        objectName: "browserReaderPage"
        anchors.fill: parent
        visible: browserView.browser !== null && browserView.browser.isReaderDriven

        WorkspaceBrowserReaderView {
            id: readerFrames
            browser: browserView.browser
            tabID: browserView.tabID
        }
        Image {
            objectName: "browserReaderPicture"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: Image.AlignHCenter
            verticalAlignment: Image.AlignTop
            asynchronous: false
            cache: false
            smooth: true
            source: readerFrames.source
            Accessible.role: Accessible.Graphic
            Accessible.name: Texts.get("browserReaderPicture", "Page the assistant is reading")
            onStatusChanged: if (status === Image.Ready || status === Image.Error) readerFrames.frameShown()
        }
    }

    Rectangle {
        objectName: "browserLoadingBadge"
        visible: browserView.browser !== null && browserView.browser.isLoading
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: badgeRow.implicitWidth + 28
        height: badgeRow.implicitHeight + 28
        radius: height / 2
        color: AppPalette.surface
        Accessible.role: Accessible.StaticText
        Accessible.name: badgeText.text

        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 6
            ProgressSpinner {
                running: parent.visible
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            SafeLabel {
                id: badgeText
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.get("browserLoading", "Loading…")
                font.pixelSize: 11
            }
        }
    }

    Rectangle {
        objectName: "browserErrorPanel"
        anchors.fill: parent
        visible: browserView.browser !== null && browserView.browser.errorMessage.length > 0
        color: AppPalette.canvas

        Column {
            anchors.centerIn: parent
            width: Math.min(480, parent.width - 48)
            spacing: 14

            SafeSelectableText {
                objectName: "browserErrorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: browserView.browser ? browserView.browser.errorMessage : ""
            }
            AccentButton {
                objectName: "browserRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                // A refused address stays refused.
                visible: browserView.browser !== null && browserView.browser.canRetry
                text: Texts.get("browserRetry", "Retry")
                onClicked: browserView.browser.reload()
            }
        }
    }
}
