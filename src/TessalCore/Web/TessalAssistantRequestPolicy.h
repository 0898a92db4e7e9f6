#pragma once

// Classifies a user's message before it is answered: a fixed cascade of lower-case
// keyword tests in English, Turkish and Ukrainian and one test for links, which says which
// of its rules decided. No model, no state: the same text, flag and application names
// always give the same verdict.

#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Web/TessalAssistantRequestKind.h"
#include "TessalCore/Web/TessalAssistantRequestRule.h"
#include "TessalCore/Web/TessalDesktopApplicationNames.h"

namespace tessal::TessalAssistantRequestPolicy {

// A message's kind and the rule that gave it.
struct Verdict {
    TessalAssistantRequestKind kind = TessalAssistantRequestKind::standard;
    TessalAssistantRequestRule rule = TessalAssistantRequestRule::plainChat;
};

// `applicationNames`: what this desktop's entries and open windows call its
// applications; a request that acts on one of them is desktop work whatever its verb.
Verdict judge(std::string_view message, bool projectIsOpen, const TessalDesktopApplicationNames& applicationNames = {});

// The kind of `judge`'s verdict.
TessalAssistantRequestKind classify(std::string_view message, bool projectIsOpen,
                                    const TessalDesktopApplicationNames& applicationNames = {});

// Makes, on the calling thread, what `classify` compares a message with for these names, so
// that a classification with them on another thread (the send's, on the main thread) need
// not; whether it is made for them.
void prepare(const TessalDesktopApplicationNames& applicationNames);
bool isPrepared(const TessalDesktopApplicationNames& applicationNames);

}  // namespace tessal::TessalAssistantRequestPolicy
