#pragma once

// The text form of a connection's generation settings: what the settings fields edit,
// read back into ModelSettings on saving. It checks only that each field reads as a
// number; the ranges are ModelSettings::validated's. The field controller of a form is
// TessalModelSettingsFieldsController.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ModelDomain/Providers/ModelSettings.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "Platform/Error.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"

namespace tessal {

// A field that cannot be read; `message` is one sentence naming it, made when read, so
// that a failure kept on screen follows the interface language.
class TessalModelSettingsInputError : public Error {
public:
    explicit TessalModelSettingsInputError(TessalShownText message) : message_(std::move(message)) {}
    std::string message() const override { return message_.text(); }

private:
    TessalShownText message_;
};

struct TessalModelBudgetDraft {
    std::string contextTokens;
    std::string maxOutputTokens;
    bool operator==(const TessalModelBudgetDraft&) const = default;
};

struct TessalModelSamplingDraft {
    std::string temperature;
    std::string topP;
    bool operator==(const TessalModelSamplingDraft&) const = default;
};

struct TessalModelSettingsDraft {
    TessalModelBudgetDraft budget;
    TessalModelSamplingDraft sampling;
    TessalModelThinkingChoice thinking;
    std::optional<TessalResponseSpeed> responseSpeed;

    TessalModelSettingsDraft() = default;
    explicit TessalModelSettingsDraft(const ModelSettings& settings);
    bool operator==(const TessalModelSettingsDraft&) const = default;

    // The settings the fields hold; sampling is left out (absent) when not included.
    // Throws TessalModelSettingsInputError for the first field that cannot be read,
    // the thinking choice first.
    ModelSettings settings(const TessalModelThinkingSupport& support, bool includesSampling) const;

    // The parse rules, public for their tests: white space trimmed, empty is absent.
    // An integer is an optional sign and digits within int64; a decimal is what
    // strtod reads in the C locale, whole and finite (an underflow reads as 0).
    static std::optional<std::int64_t> integer(std::string_view text, const TessalShownText& label);
    static std::optional<double> decimal(std::string_view text, const TessalShownText& label);
    // The shortest text that reads back as `value`, with ".0" on a whole number.
    static std::string decimalText(double value);
};

}  // namespace tessal
