#pragma once

// The values the automation centre passes between planning, review and execution: one
// native action and its review, the events of a run and of the change monitor, and the
// planner's policy error. Plain values, copied, main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalAutomation/Desktop/DesktopApplication.h"

namespace tessal {

// One action on an application; which fields count depends on the kind.
struct ReviewedMacAction {
    enum class Kind { launch, activate, openURL, click, type, key, inspect };
    Kind kind = Kind::inspect;
    // The acted-on application; for `openURL` the browser, absent for the default one.
    std::optional<DesktopApplication> application;
    std::string url;             // openURL
    Uuid snapshotID;             // click, type
    std::int64_t elementID = 0;  // click, type
    std::string text;            // type
    std::string keyName;         // key

    static ReviewedMacAction launch(DesktopApplication application);
    static ReviewedMacAction activate(DesktopApplication application);
    static ReviewedMacAction openURL(std::string url, std::optional<DesktopApplication> browser);
    static ReviewedMacAction click(DesktopApplication application, Uuid snapshotID, std::int64_t elementID);
    static ReviewedMacAction type(DesktopApplication application, Uuid snapshotID, std::int64_t elementID,
                                  std::string text);
    static ReviewedMacAction key(DesktopApplication application, std::string keyName);
    static ReviewedMacAction inspect(DesktopApplication application);

    bool operator==(const ReviewedMacAction&) const = default;
};

struct MacActionReview {
    Uuid id;
    // Made when shown, so that an open review follows the interface language.
    TessalShownText details{std::string()};
    ReviewedMacAction action;
    std::optional<Uuid> requiredSnapshotID;
    std::optional<Uuid> taskRunID;
    std::string stepSummary;
    bool isAgentAction = false;

    bool operator==(const MacActionReview& other) const {
        return id == other.id && details.text() == other.details.text() && action == other.action &&
               requiredSnapshotID == other.requiredSnapshotID && taskRunID == other.taskRunID &&
               stepSummary == other.stepSummary && isAgentAction == other.isAgentAction;
    }
};

// One line of a run's trail or of the change monitor, made in the interface language each
// time it is read.
struct FollowTaskEvent {
    Uuid id;
    Date date;
    TessalShownText summary{std::string()};

    bool operator==(const FollowTaskEvent& other) const {
        return id == other.id && date == other.date && summary.text() == other.summary.text();
    }
};
using MonitorEvent = FollowTaskEvent;

// The action policy did not allow an agent action; the message is its reason as given.
class AgentPolicyError : public Error {
public:
    explicit AgentPolicyError(std::string reason) : Error(std::move(reason)) {}
};

}  // namespace tessal
