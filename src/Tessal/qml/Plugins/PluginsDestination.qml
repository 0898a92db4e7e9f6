import QtQuick
import QtQuick.Layouts
import Tessal

// The plug-ins destination beside the rail: the customise sidebar, a rule and the
// plug-ins page, or the skills browser for the skills section (each loaded on first use).
RowLayout {
    id: destination

    required property PluginsPresentation presentation

    spacing: 0

    CustomizeSidebar {
        objectName: "customizeSidebar"
        Layout.preferredWidth: 250
        Layout.fillHeight: true
        presentation: destination.presentation
    }
    Rectangle {
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        color: AppPalette.border
    }
    LazyViewLoader {
        id: page
        objectName: "pluginsPage"
        readonly property bool showsSkills: destination.presentation.section === 1
        Layout.fillWidth: true
        Layout.fillHeight: true
        viewFile: page.showsSkills ? Qt.resolvedUrl("../Skills/SkillsBrowserView.qml") : Qt.resolvedUrl("PluginsPage.qml")
        properties: function () {
            return page.showsSkills ? {} : { presentation: destination.presentation }
        }
    }
}
