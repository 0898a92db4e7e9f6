import QtQuick
import QtWebEngine
import Tessal

// The live web view of one website tab, on the tab profile. Everything it reports goes to
// its coordinator unchanged; the coordinator alone tells it what to load. Pages cannot
// open windows by themselves, run plug-ins or the PDF viewer, hand other schemes to
// other programs, or get past a certificate error.
WebEngineView {
    id: webView
    objectName: "browserWebView"

    // Given with the tab profile when the view is made.
    property QtObject coordinator

    settings.javascriptCanOpenWindows: false
    settings.pluginsEnabled: false
    settings.pdfViewerEnabled: false
    settings.errorPageEnabled: false
    settings.navigateOnDropEnabled: false
    settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes

    Accessible.name: coordinator.browser ? coordinator.browser.displayTitle : ""

    onNavigationRequested: request => coordinator.navigationRequested(request)
    onLoadingChanged: info => coordinator.loadingChanged(info.status, info.url, info.errorString, info.errorCode)
    onNewWindowRequested: request => coordinator.newWindowRequested(request)
    onRenderProcessTerminated: (status, exitCode) => coordinator.renderProcessTerminated()
    onCertificateError: error => error.rejectCertificate()

    Connections {
        target: webView.profile
        function onDownloadRequested(download) {
            coordinator.downloadRequested(download)
        }
    }

    Component.onCompleted: coordinator.view = webView
    Component.onDestruction: coordinator.detach()
}
