pragma Singleton
import QtQml

// The values of TessalAppNavigationState's enumerations (QML reads lowercase enumerators
// only as numbers); a test checks them against the C++ ones.
QtObject {
    readonly property int workspace: 0
    readonly property int plugins: 1
    readonly property int settings: 2

    readonly property int sectionGeneral: 0
    readonly property int sectionVoice: 1
    readonly property int sectionModels: 2
    readonly property int sectionBilling: 3
    readonly property int sectionPlugins: 4
    readonly property int sectionMacControls: 5
}
