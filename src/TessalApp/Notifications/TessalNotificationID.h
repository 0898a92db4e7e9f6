#pragma once

// The identity of a notification, independent of its texts and date: what it points to
// (a response, a scheduled run or the plug-ins page) and what happened there (working,
// completed, failed, or a request waiting for the user). Two notifications are the same
// exactly when their identities are equal; the feed lists each identity once, and the
// read state keeps identities. A feed entry with its texts is TessalNotificationItem.

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalNotificationResponseID.h"

namespace tessal {

// One run of a scheduled task.
struct TessalNotificationScheduledRunID {
    Uuid taskID;
    Uuid runID;

    bool operator==(const TessalNotificationScheduledRunID&) const = default;
};

// One request waiting for the user: a question, a command approval or a plug-in review.
struct TessalNotificationAttentionID {
    Uuid requestID;

    bool operator==(const TessalNotificationAttentionID&) const = default;
};

// What a notification points to.
class TessalNotificationTarget {
public:
    static TessalNotificationTarget response(const TessalNotificationResponseID& id) { return {Value(id)}; }
    static TessalNotificationTarget scheduledRun(const TessalNotificationScheduledRunID& id) { return {Value(id)}; }
    static TessalNotificationTarget plugins() { return {Value(Plugins{})}; }

    // The payload of its case, or null for another case.
    const TessalNotificationResponseID* responseID() const {
        return std::get_if<TessalNotificationResponseID>(&value_);
    }
    const TessalNotificationScheduledRunID* scheduledRunID() const {
        return std::get_if<TessalNotificationScheduledRunID>(&value_);
    }
    bool isPlugins() const { return std::holds_alternative<Plugins>(value_); }
    // The case number: response 0, scheduled run 1, plug-ins 2.
    std::size_t caseIndex() const { return value_.index(); }

    // "response-" and both identifiers, "scheduled-" and both identifiers, or "plugins";
    // plain ASCII, compared by character code.
    std::string sortKey() const;

    bool operator==(const TessalNotificationTarget&) const = default;

private:
    struct Plugins {
        bool operator==(const Plugins&) const = default;
    };
    using Value = std::variant<TessalNotificationResponseID, TessalNotificationScheduledRunID, Plugins>;
    TessalNotificationTarget(Value value) : value_(std::move(value)) {}

    Value value_;
};

// What happened at the target.
class TessalNotificationKind {
public:
    static TessalNotificationKind working() { return {Value(std::in_place_index<0>)}; }
    static TessalNotificationKind completed() { return {Value(std::in_place_index<1>)}; }
    static TessalNotificationKind failed() { return {Value(std::in_place_index<2>)}; }
    static TessalNotificationKind attention(const TessalNotificationAttentionID& id) { return {Value(id)}; }

    bool isWorking() const { return value_.index() == 0; }
    bool isCompleted() const { return value_.index() == 1; }
    bool isFailed() const { return value_.index() == 2; }
    // The waiting request, or null for another case.
    const TessalNotificationAttentionID* attentionID() const {
        return std::get_if<TessalNotificationAttentionID>(&value_);
    }
    // The case number: working 0, completed 1, failed 2, attention 3.
    std::size_t caseIndex() const { return value_.index(); }

    // "working", "completed", "failed" or "attention-" and the request's identifier.
    std::string sortKey() const;

    bool operator==(const TessalNotificationKind&) const = default;

private:
    struct Marker {
        bool operator==(const Marker&) const = default;
    };
    using Value = std::variant<Marker, Marker, Marker, TessalNotificationAttentionID>;
    TessalNotificationKind(Value value) : value_(std::move(value)) {}

    Value value_;
};

struct TessalNotificationID {
    TessalNotificationTarget target;
    TessalNotificationKind kind;

    // The target's sort key, "-", then the kind's: unique per identity.
    std::string sortKey() const;

    bool operator==(const TessalNotificationID&) const = default;
};

}  // namespace tessal

template <>
struct std::hash<tessal::TessalNotificationScheduledRunID> {
    std::size_t operator()(const tessal::TessalNotificationScheduledRunID& id) const noexcept;
};
template <>
struct std::hash<tessal::TessalNotificationAttentionID> {
    std::size_t operator()(const tessal::TessalNotificationAttentionID& id) const noexcept;
};
template <>
struct std::hash<tessal::TessalNotificationTarget> {
    std::size_t operator()(const tessal::TessalNotificationTarget& target) const noexcept;
};
template <>
struct std::hash<tessal::TessalNotificationKind> {
    std::size_t operator()(const tessal::TessalNotificationKind& kind) const noexcept;
};
template <>
struct std::hash<tessal::TessalNotificationID> {
    std::size_t operator()(const tessal::TessalNotificationID& id) const noexcept;
};
