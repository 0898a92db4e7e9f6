#pragma once

// What the checked models were found to support (native tool calls, thinking), per
// connection, model and connection revision, and the one check that may be running.
// Kept in memory only; the application model decides when to check and builds the
// feature reports from these records.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalRunHandle.h"
#include "TessalModelData/DevelopmentRequests/TessalNativeToolVerification.h"

namespace tessal {

// The key of a check; the profile is compared whole.
struct TessalModelFeatureSelection {
    std::optional<ModelConnectionProfile> connection;  // absent: the built-in engine
    std::string modelName;
    Uuid revision;

    bool operator==(const TessalModelFeatureSelection&) const = default;
};

struct TessalModelToolCheck {
    TessalModelFeatureSelection selection;
    TessalNativeToolVerification result = TessalNativeToolVerification::unverified;
    bool operator==(const TessalModelToolCheck&) const = default;
};

struct TessalModelThinkingCheck {
    TessalModelFeatureSelection selection;
    TessalModelThinkingSupport support = TessalModelThinkingSupport::unverified();
    bool operator==(const TessalModelThinkingCheck&) const = default;
};

class TessalModelFeatureState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isVerifying READ isVerifying NOTIFY changed)
public:
    // The running check's work: it gets the handle whose token tells it to stop, and
    // calls `finished` on the main thread as its last step.
    using Verification = std::function<void(TessalRunHandle handle, std::function<void()> finished)>;

    explicit TessalModelFeatureState(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<TessalModelToolCheck>& toolChecks() const { return toolChecks_; }
    const std::vector<TessalModelThinkingCheck>& thinkingChecks() const { return thinkingChecks_; }
    bool isVerifying() const { return verificationID_.has_value(); }

    void record(TessalNativeToolVerification result, const TessalModelFeatureSelection& selection);
    void record(const TessalModelThinkingSupport& support, const TessalModelFeatureSelection& selection);
    void removeChecks(const Uuid& connectionID);
    void removeChecks(const TessalModelFeatureSelection& selection);

    // Starts `verification` under a new identity; an earlier one keeps running unless
    // the caller cancelled it, and its end changes nothing here.
    void startVerification(Verification verification);
    // Asks the running check to stop and forgets it; returns its handle.
    std::optional<TessalRunHandle> cancelVerification();
    std::optional<TessalRunHandle> verificationTask() const { return verificationTask_; }

signals:
    void changed();

private:
    void finishVerification(const Uuid& id);

    std::vector<TessalModelToolCheck> toolChecks_;
    std::vector<TessalModelThinkingCheck> thinkingChecks_;
    std::optional<TessalRunHandle> verificationTask_;
    std::optional<Uuid> verificationID_;
};

}  // namespace tessal
