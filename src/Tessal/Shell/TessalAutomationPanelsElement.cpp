/*
 * Translates between QML's loosely typed values and the typed rules of the automation panels: a
 * call unpacks its arguments, asks the rule or label function and packs the answer into a map,
 * list or string. The rules themselves are not decided here, so this code changes when an input or
 * answer is added or renamed. The map keys are the contract with the views and are matched as
 * plain text. Lists are built afresh at each call; the only state kept is the date labels.
 */
#include "Tessal/Shell/TessalAutomationPanelsElement.h"

#include "Platform/DateLabels.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"
#include "TessalApp/Automation/TessalAutomationPanels.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

// The size is passed along because a string_view need not end in a null byte.
QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Takes any range whose elements both rawValue and title accept, and keeps its order in the
// returned list.
template <typename Choices>
QVariantList titled(const Choices& choices) {
    QVariantList list;
    for (const auto choice : choices)
        list.append(QVariantMap{{"raw", fromText(TessalAutomationOptions::rawValue(choice))},
                                {"title", QString::fromStdString(TessalAutomationOptions::title(choice))}});
    return list;
}

}  // namespace

TessalAutomationPanelsElement::TessalAutomationPanelsElement(QObject* parent) : QObject(parent) {}
TessalAutomationPanelsElement::~TessalAutomationPanelsElement() = default;

bool TessalAutomationPanelsElement::canStart(const QVariantMap& inputs) const {
    TessalAutomationPanels::StartInputs start;
    // A key the view leaves out or misspells gives an invalid QVariant, which reads as false, or
    // as an empty string for `mode` and `instruction`. Nothing reports it, so a new input needs
    // the same name in the view and here.
    start.builtinConnection = inputs.value("builtinConnection").toBool();
    start.connectionOperationInProgress = inputs.value("connectionOperationInProgress").toBool();
    start.mode = inputs.value("mode").toString().toStdString();
    start.snapshotPresent = inputs.value("snapshotPresent").toBool();
    start.accessibilityGranted = inputs.value("accessibilityGranted").toBool();
    start.automaticAppChoice = inputs.value("automaticAppChoice").toBool();
    start.applicationSelected = inputs.value("applicationSelected").toBool();
    start.connected = inputs.value("connected").toBool();
    start.modelAvailable = inputs.value("modelAvailable").toBool();
    start.generating = inputs.value("generating").toBool();
    start.downloadActive = inputs.value("downloadActive").toBool();
    start.executing = inputs.value("executing").toBool();
    start.instruction = inputs.value("instruction").toString().toStdString();
    return TessalAutomationPanels::canStart(start);
}

QVariantMap TessalAutomationPanelsElement::planner(const QVariantMap& inputs) const {
    TessalAutomationPanels::PlannerInputs read;
    read.mode = inputs.value("mode").toString().toStdString();
    read.planning = inputs.value("planning").toBool();
    read.executing = inputs.value("executing").toBool();
    read.following = inputs.value("following").toBool();
    read.hasTaskState = inputs.value("hasTaskState").toBool();
    read.hasTaskEvents = inputs.value("hasTaskEvents").toBool();
    read.reviewPending = inputs.value("reviewPending").toBool();
    read.confirmationShown = inputs.value("confirmationShown").toBool();
    const auto state = TessalAutomationPanels::plannerState(read);
    using Action = TessalAutomationPanels::PlannerAction;
    // Only the two stop actions are tested for; any other value of the enum, one added later
    // included, reaches the view as "start".
    const char* action = state.action == Action::stopTask       ? "stopTask"
                         : state.action == Action::stopPlanning ? "stopPlanning"
                                                                : "start";
    return {{"action", QString::fromLatin1(action)},
            {"spinner", state.spinner},
            {"modePickerEnabled", state.modePickerEnabled},
            {"instructionEnabled", state.instructionEnabled},
            {"agentOptionsEnabled", state.agentOptionsEnabled},
            {"showsAgentOptions", state.showsAgentOptions},
            {"showsProgress", state.showsProgress},
            {"showsReviewAction", state.showsReviewAction}};
}

QVariantMap TessalAutomationPanelsElement::proposalHeading(const QString& kind, bool following) const {
    const auto heading = TessalAutomationPanels::proposalHeading(kind.toStdString(), following);
    return {{"report", heading.report},
            {"kindWord", QString::fromStdString(heading.kindWord)},
            {"reviewable", heading.reviewable}};
}

QVariantMap TessalAutomationPanelsElement::advanced(const QVariantMap& inputs) const {
    TessalAutomationPanels::AdvancedInputs read;
    read.accessibilityGranted = inputs.value("accessibilityGranted").toBool();
    read.applicationSelected = inputs.value("applicationSelected").toBool();
    read.snapshotPresent = inputs.value("snapshotPresent").toBool();
    read.executing = inputs.value("executing").toBool();
    read.planning = inputs.value("planning").toBool();
    read.following = inputs.value("following").toBool();
    read.browserURL = inputs.value("browserURL").toString().toStdString();
    // All these switches come from one evaluation, so they agree on a single reading of the
    // inputs. A section's flag is passed beside those of its controls and is not folded into them
    // here.
    const auto enabling = TessalAutomationPanels::advancedEnabling(read);
    return {{"manualSection", enabling.manualSection},
            {"click", enabling.click},
            {"typeText", enabling.typeText},
            {"sendKey", enabling.sendKey},
            {"browserSection", enabling.browserSection},
            {"browserCommands", enabling.browserCommands},
            {"openURL", enabling.openURL},
            {"monitorSwitch", enabling.monitorSwitch}};
}

QVariantList TessalAutomationPanelsElement::plannerModes(int) const {
    return titled(TessalAutomationOptions::allPlannerModes);
}

QVariantList TessalAutomationPanelsElement::manualKeys(int) const {
    return titled(TessalAutomationOptions::allManualKeys);
}

QVariantList TessalAutomationPanelsElement::browserCommands(int) const {
    QVariantList list = titled(TessalAutomationOptions::allBrowserCommands);
    // Paired with the commands by position: entry 0 gets "chevron.left", entry 2
    // "arrow.clockwise". allBrowserCommands must therefore keep the order back, forward, reload
    // and hold no more commands than there are symbols; a change there needs one here.
    const char* symbols[] = {"chevron.left", "chevron.right", "arrow.clockwise"};
    for (qsizetype index = 0; index < list.size(); ++index) {
        // toMap returns a copy, so the extended entry has to be stored back into the list.
        auto entry = list[index].toMap();
        entry.insert("symbol", QString::fromLatin1(symbols[index]));
        list[index] = entry;
    }
    return list;
}

// The entries are bare values, not {raw, title} maps, and no language revision is taken because
// they hold no text.
QVariantList TessalAutomationPanelsElement::monitorIntervals() const {
    QVariantList list;
    for (const auto interval : TessalAutomationOptions::allMonitorIntervals)
        list.append(TessalAutomationOptions::rawValue(interval));
    return list;
}

QVariantList TessalAutomationPanelsElement::efforts(int) const {
    QVariantList list;
    for (const auto raw : TessalAutomationPanels::offeredEfforts)
        list.append(QVariantMap{{"raw", fromText(raw)},
                                {"title", QString::fromStdString(TessalAutomationLabels::effort(raw))}});
    return list;
}

QString TessalAutomationPanelsElement::effortLabel(const QString& raw, int) const {
    return QString::fromStdString(TessalAutomationLabels::effort(raw.toStdString()));
}

QString TessalAutomationPanelsElement::kindLabel(const QString& raw, int) const {
    return QString::fromStdString(TessalAutomationLabels::proposalKind(raw.toStdString()));
}

QString TessalAutomationPanelsElement::keyTitle(const QString& key, int) const {
    return QString::fromStdString(TessalAutomationPanels::keyTitle(key.toStdString()));
}

QString TessalAutomationPanelsElement::decisionCounts(int decisions, int total, int actions, int) const {
    return QString::fromStdString(TessalAppText::automationDecisionCounts(decisions, total, actions));
}

QString TessalAutomationPanelsElement::timeOfDay(double referenceSeconds, const QString& language) const {
    const auto name = language.toStdString();
    // operator[] adds an empty pointer for a language not asked for before, and the next line
    // fills it, so labels are built once per language name: after "tr", "en" and "tr" the map
    // holds two entries. The map is mutable because this const method fills it.
    auto& labels = labels_[name];
    if (!labels) labels = std::make_shared<locale::DateLabels>(name);
    return QString::fromStdString(labels->shortTime(Date::fromReferenceSeconds(referenceSeconds)));
}

}  // namespace tessal
