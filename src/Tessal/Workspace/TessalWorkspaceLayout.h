#pragma once

// The numbers of the workspace's resizable panels: the side panels beside the
// conversation (the project sidebar, the inspector or activity panel) and the command
// output below it. Pure functions, so that tables test them; the split views in
// qml/Workspace/ call them through the QML singleton `WorkspaceLayout`.

#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace tessal::workspace {

// One side split: the panel's edge, its least and greatest width, the width it starts
// with and the least width the content beside it keeps. The divider is 1 pixel wide.
struct TessalWorkspaceSplitConfiguration {
    bool leading = true;
    double lowerWidth = 0;
    double upperWidth = 0;
    double idealWidth = 0;
    double minimumContentWidth = 0;

    // The greatest width shown in `available`: the lower bound wins over the content's
    // minimum.
    double maximumPanelWidth(double available) const;
    // A requested width as shown in `available`.
    double clampedPanelWidth(double requested, double available) const;
    // The width after a drag of `translation` pixels (already negated in right-to-left
    // layouts) that started at `start`: away from the panel's edge widens it.
    double resizedPanelWidth(double start, double translation, double available) const;
    // The width after an accessibility increment (+1) or decrement (-1) of 20 pixels.
    double steppedPanelWidth(double shown, int direction, double available) const;
};

// The project sidebar: 220 to 480, ideal 300; the content keeps 821 beside it while the
// inspector is visible (560 + 260 + its divider), else 560.
TessalWorkspaceSplitConfiguration sidebarSplit(bool inspectorVisible);
// The inspector or activity panel: 260 to 640, ideal 330; the content keeps 560.
TessalWorkspaceSplitConfiguration inspectorSplit();

// The command output below the conversation, in a split `height` pixels high: the
// content keeps 300 and the 1-pixel divider; the panel is at least 120 where that leaves
// room, and starts at 195.
inline constexpr double defaultTerminalHeight = 195;
double terminalPanelHeight(double preferred, double height);
// After a drag of `translation` pixels down (up is negative: up enlarges).
double resizedTerminalHeight(double start, double translation, double height);
// After an accessibility increment (+1) or decrement (-1) of 20 pixels.
double steppedTerminalHeight(double shown, int direction, double height);

// The accessibility step of both dividers.
inline constexpr double dividerStep = 20;

class TessalWorkspaceLayout : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WorkspaceLayout)
    QML_SINGLETON
public:
    using QObject::QObject;

    // `split`: "sidebar" or "inspector".
    Q_INVOKABLE double idealPanelWidth(const QString& split) const;
    Q_INVOKABLE double panelWidth(const QString& split, bool inspectorVisible, double requested,
                                  double available) const;
    Q_INVOKABLE double resizedPanelWidth(const QString& split, bool inspectorVisible, double start, double translation,
                                         double available) const;
    Q_INVOKABLE double steppedPanelWidth(const QString& split, bool inspectorVisible, double shown, int direction,
                                         double available) const;
    Q_INVOKABLE double minimumContentWidth(const QString& split, bool inspectorVisible) const;
    Q_INVOKABLE double terminalHeight(double preferred, double height) const {
        return terminalPanelHeight(preferred, height);
    }
    Q_INVOKABLE double resizedTerminalHeight(double start, double translation, double height) const {
        return workspace::resizedTerminalHeight(start, translation, height);
    }
    Q_INVOKABLE double steppedTerminalHeight(double shown, int direction, double height) const {
        return workspace::steppedTerminalHeight(shown, direction, height);
    }
};

}  // namespace tessal::workspace
