#pragma once

// What the composer's model menu lists, in order, with each entry's text, checkmark and
// whether it can be chosen: the models around the Auto ranking, the connections, the
// Plan switch, the features of the chosen model and "Manage Models…". Built from plain
// inputs so that the rules are tested without a view; the QML menu only draws it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

struct TessalModelMenuEntry {
    enum class Kind {
        heading,  // a section title; never chosen
        separator,
        automatic,  // "Auto — choose an installed model"
        model,      // value: the model's name
        builtinConnection,
        connection,  // value: the connection's identifier
        plan,
        text,    // a line of the features submenu; never chosen
        retry,   // "Check model features"
        manage,  // "Manage Models…"
    };
    Kind kind = Kind::text;
    std::string text;
    std::string value;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    std::string toolTip;

    bool operator==(const TessalModelMenuEntry&) const = default;
};

struct TessalComposerModelMenuInputs {
    ComposerMode mode = ComposerMode::agent;
    bool canManageModelSelection = true;
    bool hasActiveTransfer = false;
    bool isBuiltinConnection = true;
    bool automaticModelSelection = false;
    std::vector<ModelConnectionProfile> connectionProfiles;
    std::optional<Uuid> activeConnectionID;
    bool isConnected = false;
    bool isVerifying = false;
    TessalModelRankingPresentation ranking;
    TessalModelFeatureReport report;
    std::function<bool(const std::string&)> isSelectedModel;
    bool chatModeCompatible = true;
    // Whether the mode that the Plan item would choose can be selected now.
    bool canSelectPlanTarget = false;
    std::string language = "en";
};

struct TessalComposerModelMenuPresentation {
    // Models, connections and the Plan item, with their separators.
    std::vector<TessalModelMenuEntry> choices;
    // The features submenu, titled "Features for this model".
    std::vector<TessalModelMenuEntry> features;
    TessalModelMenuEntry manage;
    // The selection cannot change now (busy or a transfer runs).
    bool locked = false;

    static TessalComposerModelMenuPresentation build(const TessalComposerModelMenuInputs& inputs);
};

}  // namespace tessal
