import QtQuick
import QtWebEngine
import Tessal
import TessalWeb

// The embedded billing browser: a web view on the Billing profile that loads what its
// BillingBrowserModel asks for, through BillingWebCoordinator. Pages cannot open
// windows on their own, show no error pages, plug-ins or PDF viewer, and a dropped link
// does not navigate; a certificate error is always refused. Without the Billing profile
// (its folder could not be made) nothing loads. The view exists only while the billing
// page shows a request.
Item {
    id: root

    required property var browser

    objectName: "billingWebView"

    // Read first: making the profile prepares the engine, before any view exists.
    readonly property QtObject profile: WebProfiles.billing(BillingWeb)

    Loader {
        id: loader
        anchors.fill: parent
        active: root.profile !== null
        sourceComponent: WebEngineView {
            profile: root.profile
            settings.javascriptCanOpenWindows: false
            settings.pdfViewerEnabled: false
            settings.pluginsEnabled: false
            settings.errorPageEnabled: false
            settings.navigateOnDropEnabled: false

            onNavigationRequested: request => coordinator.navigationRequested(request)
            onLoadingChanged: loadingInfo => coordinator.loadingChanged(loadingInfo)
            onUrlChanged: coordinator.urlChanged(url)
            onNewWindowRequested: request => coordinator.newWindowRequested(request)
            onCertificateError: error => error.rejectCertificate()
            onRenderProcessTerminated: coordinator.renderProcessTerminated()
        }
    }

    BillingWebCoordinator {
        id: coordinator
        browser: root.browser
        view: loader.item
        profileMissing: root.profile === null
    }
}
