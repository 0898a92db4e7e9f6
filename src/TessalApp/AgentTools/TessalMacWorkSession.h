#pragma once

// Runs the agent's desktop tools for one response: the run check, the Plan-mode gate,
// the consent to control other applications, the exact argument readers, a cache of
// the latest snapshot of each inspected application, and every acting tool under the
// action policy and the user's review (TessalMacWorkActions.cpp). Each call answers a
// result or one sentence; only a cancellation is thrown.
//
// Runs on the response's worker. Calls may overlap; the session's own state is kept
// under one lock that is never held across a controller call, a review or a pause, and
// everything is checked again after each of those.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalApp/AgentTools/TessalMacWorkContext.h"
#include "TessalAutomation/Desktop/AutomationDecision.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class TessalMacWorkSession {
public:
    static constexpr double maximumSnapshotAge = 30;
    static constexpr std::size_t maximumSnapshots = 8;
    static constexpr std::size_t maximumTextBytes = 12'000;
    static constexpr std::size_t maximumApplicationIDBytes = 200;

    TessalMacWorkSession(TessalMacWorkContext context, TessalMacWorkDependencies dependencies);

    // Throws CancellationError only.
    DevelopmentExternalResult execute(const DevelopmentToolCall& call);
    // A new project folder: a real folder reached without links; empties the cache.
    // Throws TessalMacWorkError, a file system Error or CancellationError.
    void updateProjectRoot(const std::filesystem::path& folder);

    // The applications with a cached snapshot (tests).
    std::set<std::string> cachedApplicationIDs() const;

private:
    struct Snapshot {
        DesktopApplication application;
        AutomationSnapshot observation;
        std::uint64_t insertion = 0;
    };
    struct Target {
        std::string applicationID;
        Uuid snapshotID;
        std::optional<std::int64_t> elementID;
    };

    void checkCurrent() const;
    void requireControlConsent(const DevelopmentToolCall& call);
    DevelopmentExternalResult dispatch(const DevelopmentToolCall& call, const DevelopmentExternalTool& tool);
    DevelopmentExternalResult applicationList(const DevelopmentToolCall& call);
    DevelopmentExternalResult inspect(const DevelopmentToolCall& call);
    DesktopApplication runningApplication(const std::string& id) const;
    std::string string(const std::string& name, const DevelopmentToolCall& call) const;
    std::string applicationID(const DevelopmentToolCall& call) const;
    Target target(const DevelopmentToolCall& call) const;
    Snapshot snapshot(const Target& target) const;
    std::optional<NativeElementInfo> element(const Target& target) const;
    void store(const std::string& id, DesktopApplication application, AutomationSnapshot observation);
    void forget(const std::string& id);

    // TessalMacWorkActions.cpp.
    DevelopmentExternalResult openApplication(const DevelopmentToolCall& call);
    DevelopmentExternalResult openProject(const DevelopmentToolCall& call);
    DevelopmentExternalResult controlApplication(const DevelopmentToolCall& call);
    AutomationDecision policy(const DevelopmentToolCall& call, const DesktopApplication& application,
                              const std::optional<NativeElementInfo>& element) const;
    bool authorize(const DevelopmentToolCall& call, const DesktopApplication& application,
                   const std::optional<NativeElementInfo>& element);

    const TessalMacWorkContext context_;
    const TessalMacWorkDependencies dependencies_;
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> currentProjectRoot_;
    std::map<std::string, Snapshot> snapshots_;
    std::uint64_t insertions_ = 0;
    std::set<std::string> declinedActions_;
    bool didRequestAccessibility_ = false;
};

namespace TessalMacWorkSessionText {
// The compact JSON result of an object.
DevelopmentExternalResult result(const Json& object);
// The key under which a declined action is remembered (Base64 of a compact JSON array).
std::string declinedKey(const DevelopmentToolCall& call, const std::string& applicationID,
                        const std::optional<NativeElementInfo>& element);
// The review of an action, as indented JSON with sorted keys.
std::string reviewDocument(const DevelopmentToolCall& call, const DesktopApplication& application,
                           const std::string& reason, const std::optional<NativeElementInfo>& element);
// The plain question that leads the review of an action ("Click “New” in gedit?"), with
// the application's control and direction characters as escapes.
std::string reviewSentence(const DevelopmentToolCall& call, const DesktopApplication& application,
                           const std::optional<NativeElementInfo>& element);
}  // namespace TessalMacWorkSessionText

}  // namespace tessal
