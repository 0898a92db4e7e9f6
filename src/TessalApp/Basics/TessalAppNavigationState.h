#pragma once

// The main window's navigation: which page it shows, which settings page is selected,
// which sheets and panels are open and which run's activity the activity panel shows.
// Owned by the application model, never saved; read and written on the main thread by
// the rail, the windows, the menu commands and the model's own operations.

#include <QObject>
#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

// The run or activity entry that the activity panel shows; a fresh `revealID` for
// every request, so that two requests for one entry differ.
struct TessalTrackingSelection {
    Uuid revealID;
    Uuid conversationID;
    Uuid messageID;
    std::optional<Uuid> subagentID;
    std::optional<Uuid> entryID;

    bool operator==(const TessalTrackingSelection&) const = default;
    // Whether both name the same response, sub-agent and entry, whatever their reveal.
    bool targetsSameAs(const TessalTrackingSelection& other) const {
        return conversationID == other.conversationID && messageID == other.messageID &&
               subagentID == other.subagentID && entryID == other.entryID;
    }
};

class TessalAppNavigationState : public QObject {
    Q_OBJECT
public:
    // The page of the main window.
    enum class Destination { workspace, plugins, settings };
    Q_ENUM(Destination)
    // The settings pages, in their order.
    enum class SettingsSection { general, voice, models, billing, plugins, macControls };
    Q_ENUM(SettingsSection)

    Q_PROPERTY(Destination destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_PROPERTY(
        SettingsSection settingsSection READ settingsSection WRITE setSettingsSection NOTIFY settingsSectionChanged)
    Q_PROPERTY(bool showSetup READ showSetup WRITE setShowSetup NOTIFY showSetupChanged)
    Q_PROPERTY(
        bool showScheduledTasks READ showScheduledTasks WRITE setShowScheduledTasks NOTIFY showScheduledTasksChanged)
    Q_PROPERTY(bool showAutomation READ showAutomation WRITE setShowAutomation NOTIFY showAutomationChanged)
    Q_PROPERTY(bool showWorkspace READ showWorkspace WRITE setShowWorkspace NOTIFY showWorkspaceChanged)
    Q_PROPERTY(bool hasTrackingSelection READ hasTrackingSelection NOTIFY trackingSelectionChanged)

    explicit TessalAppNavigationState(QObject* parent = nullptr);

    Destination destination() const { return destination_; }
    SettingsSection settingsSection() const { return settingsSection_; }
    bool showSetup() const { return showSetup_; }
    bool showScheduledTasks() const { return showScheduledTasks_; }
    bool showAutomation() const { return showAutomation_; }
    bool showWorkspace() const { return showWorkspace_; }
    const std::optional<TessalTrackingSelection>& trackingSelection() const { return trackingSelection_; }
    bool hasTrackingSelection() const { return trackingSelection_.has_value(); }

    // Every setter announces every assignment, also of the value already held, as the
    // views and the model's hooks expect.
    void setDestination(Destination destination);
    void setSettingsSection(SettingsSection section);
    void setShowSetup(bool show);
    void setShowScheduledTasks(bool show);
    void setShowAutomation(bool show);
    // Showing the inspector always clears the tracking selection, even when it was
    // already shown.
    void setShowWorkspace(bool show);
    void setTrackingSelection(std::optional<TessalTrackingSelection> selection);

signals:
    void destinationChanged();
    void settingsSectionChanged();
    void showSetupChanged();
    void showScheduledTasksChanged();
    void showAutomationChanged();
    void showWorkspaceChanged();
    void trackingSelectionChanged();
    // After any of the above, once per assignment: what the application model follows.
    void changed();

private:
    // Stores the value, then tells its own signal and `changed`.
    template <typename T>
    void assign(T& field, T value, void (TessalAppNavigationState::*changedSignal)());

    Destination destination_ = Destination::workspace;
    SettingsSection settingsSection_ = SettingsSection::general;
    bool showSetup_ = false;
    bool showScheduledTasks_ = false;
    bool showAutomation_ = false;
    bool showWorkspace_ = false;
    std::optional<TessalTrackingSelection> trackingSelection_;
};

using TessalAppDestination = TessalAppNavigationState::Destination;
using TessalSettingsSection = TessalAppNavigationState::SettingsSection;

}  // namespace tessal
