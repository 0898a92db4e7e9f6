#pragma once

// What kind of request a user's message is, which decides how it is served.

namespace tessal {

enum class TessalAssistantRequestKind { standard, webSearch, websiteAnalysis, computerTask };

// True for the kinds answered with evidence from the public web.
inline bool usesWebEvidence(TessalAssistantRequestKind kind) {
    return kind == TessalAssistantRequestKind::webSearch || kind == TessalAssistantRequestKind::websiteAnalysis;
}

}  // namespace tessal
