#pragma once

// Acts on numbered elements of a fresh snapshot: press, replace text, describe,
// locate, and sends routine keys to the application in front. Each action first
// proves the snapshot, the application and the element are still what was inspected.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/Desktop/AccessibilitySnapshots.h"
#include "TessalAutomation/Desktop/DesktopSession.h"
#include "TessalAutomation/Desktop/NativeElementInfo.h"

namespace tessal {

class AccessibilityActions {
public:
    AccessibilityActions(SnapshotStore& store, DesktopSession& session, Clock& clock);

    void click(std::int64_t elementID, const Uuid& snapshotID);
    void typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID);
    // `applicationID` is the running application's desktop-entry ID (or "pid:N").
    void pressKey(std::string_view key, const RunningApplication& application, const std::string& applicationID);
    NativeElementInfo elementInfo(std::int64_t elementID, const Uuid& snapshotID);
    std::optional<ScreenRect> elementFrame(std::int64_t elementID, const Uuid& snapshotID);

    // The key a name stands for, and whether it is a browser key; nullopt outside the table.
    struct KeyEntry {
        KeyStroke stroke;
        bool browserOnly = false;
    };
    static std::optional<KeyEntry> key(std::string_view name);

private:
    const ElementReference& validatedElement(std::int64_t elementID, const Uuid& snapshotID, bool requiresFrontmost);
    void requireSnapshotFrontmost(const Uuid& snapshotID);
    void requireFrontmost(const RunningApplication& application);

    SnapshotStore& store_;
    DesktopSession& session_;
    Clock& clock_;
};

}  // namespace tessal
