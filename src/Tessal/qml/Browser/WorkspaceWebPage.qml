import QtQuick
import TessalWeb

// The live page of a website tab: its coordinator, and the web view when the tab
// profile exists. Loaded by name from WorkspaceBrowserView, never named as a type, so
// that the web module and the web engine load with the first live page.
Item {
    id: livePage

    // The tab's TessalWorkspaceBrowserModel.
    property QtObject browser

    WorkspaceWebCoordinator {
        id: coordinator
        browser: livePage.browser
    }
    Loader {
        anchors.fill: parent
        Component.onCompleted: {
            if (coordinator.profile)
                setSource("WorkspaceWebEngineView.qml", {"coordinator": coordinator, "profile": coordinator.profile})
        }
    }
}
