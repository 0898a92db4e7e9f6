#pragma once

// The short texts the activity views show for one activity log: the phases, the
// elapsed time, the status word of a state, a duration and the symbol of an entry.
// Built from its two fields whenever the texts are needed; keeps nothing.

#include <string>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Date.h"

namespace tessal {

struct TessalTrackingPresentation {
    ResponseActivity activity;
    // True while the response still runs (the transcript's streaming flag, or the
    // model's isResponseActivityLive for the activity panel).
    bool isLive = false;
    // True once the reply's own text streams in.
    bool isWriting = false;

    // The phase under a streaming reply: a waiting question; "Writing the response" once
    // its text streams and no tool runs since; else "Thinking".
    std::string inlinePhase() const;
    // The phase in the activity panel's header.
    std::string phase() const;
    // "Working for 1m 30s" while running, else "Worked for …".
    std::string elapsedTitle(Date now) const;

    static std::string status(ResponseActivity::State state);
    // "%ds", "%dm" or "%dm %ds", clamped to 0…359,999 s; never hours.
    static std::string duration(double seconds);
    // The symbol name of the entry, as the icon table knows it.
    static std::string symbol(const ResponseActivity::Entry& entry);
};

}  // namespace tessal
