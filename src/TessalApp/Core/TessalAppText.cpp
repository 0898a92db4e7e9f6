/*
 * Looks up the application's texts in one resource bundle, with a fallback text given at each
 * call.
 */
#include "TessalApp/Core/TessalAppText.h"

#include "TessalLocalization/TessalSharedResources.h"

namespace tessal::TessalAppText {

const TessalLocalizedBundle& bundle() {
    // Loaded on first use and kept until exit, so the returned reference stays valid.
    static const TessalLocalizedBundle application(loadTessalResourceBundle("Tessal_Tessal.bundle"));
    return application;
}

std::string string(std::string_view key, std::string_view fallback) { return bundle().string(key, fallback); }

// With the fallback, 3, 5 and 2 give "3/5 decisions · 2 actions performed".
std::string automationDecisionCounts(int decisions, int total, int actions) {
    return bundle().format(
        "appAutomationDecisionCounts", "%d/%d decisions · %d actions performed",
        {TessalFormatArgument(decisions), TessalFormatArgument(total), TessalFormatArgument(actions)});
}

}  // namespace tessal::TessalAppText
