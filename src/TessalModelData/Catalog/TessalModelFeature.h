#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessal {

// What a model can be used for; also the order of every feature report.
enum class TessalModelFeature { chat, agent, plan, mcp, thinking, mac, browser };

inline constexpr std::array<TessalModelFeature, 7> allTessalModelFeatures{
    TessalModelFeature::chat,     TessalModelFeature::agent, TessalModelFeature::plan,   TessalModelFeature::mcp,
    TessalModelFeature::thinking, TessalModelFeature::mac,   TessalModelFeature::browser};

// The case name.
std::string_view toRaw(TessalModelFeature feature);
std::optional<TessalModelFeature> tessalModelFeatureFromRaw(std::string_view raw);

// An unverified feature stays usable.
enum class TessalModelFeatureStatus { available, unavailable, unverified };

inline bool isEnabled(TessalModelFeatureStatus status) { return status != TessalModelFeatureStatus::unavailable; }

// Why a feature is not plainly available.
enum class TessalModelFeatureReason {
    modelNotSelected,
    nativeToolsNotAdvertised,
    nativeToolsUnverified,
    nativeToolVerificationFailed,
    nativeToolsUnsupported,
    chatAdapterIncompatible,  // never produced by the policy
    helperModelReservedForChat,
    thinkingControlsUnsupportedByConnection,
    thinkingNotAdvertised,
    thinkingLevelsUnsupported,
    thinkingUnverified,
    builtinConnectionRequired,
};

}  // namespace tessal
