#pragma once

// The automation centre's panel decisions and fixed choices as the planner panel and the
// advanced controls read them (the QML singleton `AutomationPanels`): each call takes
// what the view reads of the models and answers from TessalAutomationPanels and
// TessalAutomationOptions. A call that takes `revision` (the language revision) answers
// in the interface language; passing it makes the binding follow a change of language.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <memory>
#include <string>

namespace tessal {

namespace locale {
class DateLabels;
}

class TessalAutomationPanelsElement : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AutomationPanels)
    QML_SINGLETON
public:
    explicit TessalAutomationPanelsElement(QObject* parent = nullptr);
    ~TessalAutomationPanelsElement() override;

    // The start rule over {builtinConnection, connectionOperationInProgress, mode,
    // snapshotPresent, accessibilityGranted, automaticAppChoice, applicationSelected,
    // connected, modelAvailable, generating, downloadActive, executing, instruction}.
    Q_INVOKABLE bool canStart(const QVariantMap& inputs) const;
    // {action: "start" | "stopPlanning" | "stopTask", spinner, modePickerEnabled,
    // instructionEnabled, agentOptionsEnabled, showsAgentOptions, showsProgress,
    // showsReviewAction} over {mode, planning, executing, following, hasTaskState,
    // hasTaskEvents, reviewPending, confirmationShown}.
    Q_INVOKABLE QVariantMap planner(const QVariantMap& inputs) const;
    // {report, kindWord, reviewable} of a proposal of raw kind `kind`.
    Q_INVOKABLE QVariantMap proposalHeading(const QString& kind, bool following) const;
    // {manualSection, click, typeText, sendKey, browserSection, browserCommands, openURL,
    // monitorSwitch} over {accessibilityGranted, applicationSelected, snapshotPresent,
    // executing, planning, following, browserURL}.
    Q_INVOKABLE QVariantMap advanced(const QVariantMap& inputs) const;

    // [{raw, title}] in picker order; monitor intervals as whole seconds.
    Q_INVOKABLE QVariantList plannerModes(int revision) const;
    Q_INVOKABLE QVariantList manualKeys(int revision) const;
    // [{raw, title, symbol}] of back, forward and reload.
    Q_INVOKABLE QVariantList browserCommands(int revision) const;
    Q_INVOKABLE QVariantList monitorIntervals() const;
    // The four efforts the planner offers: auto, quick, balanced, deep.
    Q_INVOKABLE QVariantList efforts(int revision) const;
    Q_INVOKABLE QString effortLabel(const QString& raw, int revision) const;
    // A proposal's raw kind as its name ("click" reads "tıklama" in Turkish).
    Q_INVOKABLE QString kindLabel(const QString& raw, int revision) const;
    Q_INVOKABLE QString keyTitle(const QString& key, int revision) const;
    // "%d/%d decisions · %d actions performed".
    Q_INVOKABLE QString decisionCounts(int decisions, int total, int actions, int revision) const;
    // A model date (seconds since 2001) as hours and minutes in `language`.
    Q_INVOKABLE QString timeOfDay(double referenceSeconds, const QString& language) const;

private:
    mutable std::map<std::string, std::shared_ptr<locale::DateLabels>> labels_;
};

}  // namespace tessal
