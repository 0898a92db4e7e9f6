pragma Singleton
import QtQuick

// The fonts of the automation centre, its planner and its advanced controls, one per
// style; those screens name a style here and build no fonts of their own. Compact: 8 to
// 13 pixels for all text and the close symbol, 23 for the empty-snapshot symbol and 28
// for the centre's heading. The preview card and overlay keep their own style. The two
// symbols give a size and weight only: an IconGlyph takes them and keeps the icon family.
QtObject {
    readonly property string monospacedFamily: "monospace"

    // The centre's heading.
    readonly property font title: Qt.font({family: "serif", pixelSize: 28, weight: Font.Normal})
    // Ordinary text: the instruction field in the review-steps and one-action modes, the
    // proposal's explanation, the text of the centre and the advanced controls.
    readonly property font body: Qt.font({pixelSize: 11})
    // The run's state line, "Stop task", emphasized text of the centre.
    readonly property font emphasizedBody: Qt.font({pixelSize: 11, weight: Font.Medium})
    // The mode hint, the local-model note, "Stop", captions.
    readonly property font caption: Qt.font({pixelSize: 10})
    // The countdown and "Review & execute…".
    readonly property font emphasizedCaption: Qt.font({pixelSize: 10, weight: Font.Medium})
    // The agent options row, the progress box's closing hint, small captions.
    readonly property font smallCaption: Qt.font({pixelSize: 9})
    // The performance metrics' titles and the installed-but-not-open note.
    readonly property font tinyCaption: Qt.font({pixelSize: 8})
    // The instruction field in agent mode.
    readonly property font agentInstruction: Qt.font({pixelSize: 13})
    // The element number and web address fields of the advanced controls.
    readonly property font monospacedBody: Qt.font({family: monospacedFamily, pixelSize: 11})
    // The performance metrics' values.
    readonly property font monospacedMetric: Qt.font({family: monospacedFamily, pixelSize: 11, weight: Font.Medium})
    // The proposal box's detail rows.
    readonly property font monospacedCaption: Qt.font({family: monospacedFamily, pixelSize: 10})
    // The progress box's count line, decision line and event summaries.
    readonly property font monospacedSmallCaption: Qt.font({family: monospacedFamily, pixelSize: 9})
    // The progress box's event times.
    readonly property font monospacedTinyCaption: Qt.font({family: monospacedFamily, pixelSize: 8})
    // The proposal box's heading.
    readonly property font proposalHeading: Qt.font({family: monospacedFamily, pixelSize: 9, weight: Font.DemiBold})
    // The centre's close symbol.
    readonly property font closeIcon: Qt.font({pixelSize: 12})
    // The placeholder's symbol before any snapshot exists.
    readonly property font emptySnapshotIcon: Qt.font({pixelSize: 23, weight: Font.Thin})
}
