import QtQuick
import QtQuick.Layouts
import Tessal

// The automation centre's performance row: four tiles of equal width (CPU, free memory,
// free disk, thermal state), each its symbol beside a tiny title over the value. Every
// value reads "Measuring" until the model has sampled it. The tiles sit in a positioner,
// not a layout: their model is made again when the language changes, and a Qt 6.4 layout
// may measure tiles its repeater has destroyed.
Row {
    id: row

    required property var automation
    readonly property var values: automation ? automation.performance : ({})
    // Never zero: a row places no tile of zero width.
    readonly property real tileWidth: Math.max(1, (width - spacing * (tiles.count - 1)) / Math.max(1, tiles.count))

    spacing: 1

    Repeater {
        id: tiles
        model: [
            {name: "cpu", symbol: "cpu", title: Texts.get("appAutomationCPU", "CPU")},
            {name: "memory", symbol: "memorychip", title: Texts.get("appAutomationMemoryFree", "Memory currently free")},
            {name: "disk", symbol: "internaldrive", title: Texts.get("appAutomationDiskFree", "Disk free")},
            {name: "thermal", symbol: "thermometer.medium", title: Texts.get("appAutomationThermalState", "Thermal state")}
        ]

        Rectangle {
            id: tile

            required property var modelData
            readonly property string value: row.values[modelData.name] !== undefined
                                            ? row.values[modelData.name]
                                            : Texts.get("appAutomationMeasuring", "Measuring")

            objectName: "performanceTile_" + modelData.name
            width: row.tileWidth
            height: 52
            color: Qt.rgba(AppPalette.surface.r, AppPalette.surface.g, AppPalette.surface.b, 0.6)
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.title + ": " + value

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10

                IconGlyph {
                    symbol: tile.modelData.symbol
                    color: AppPalette.muted
                    font.pixelSize: AutomationTypography.body.pixelSize + 4
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    SafeLabel {
                        Layout.fillWidth: true
                        text: tile.modelData.title
                        font: AutomationTypography.tinyCaption
                        color: AppPalette.muted
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    SafeLabel {
                        objectName: "performanceValue_" + tile.modelData.name
                        Layout.fillWidth: true
                        text: tile.value
                        font: AutomationTypography.monospacedMetric
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
