#pragma once

// Recognises a plain request for an action in a desktop application, whatever its verb
// ("maximize the gedit window", "gedit'teki son değişikliği geri al", «скинь калькулятор
// до нуля»): an application of this desktop (a kind such as "calculator", an installed
// entry's name in any of the interface's languages, an open window's title, or one of
// these misspelt by a letter or two) named as the place of the action, as the owner or
// the object of what is acted on, or addressed first ("gedit: type hello", «Калькулятор,
// поділи 81 на 9»), an application to open named by what it is for, or a question asked
// of an application where it is answered ("What's 12 squared on the calculator?"), and
// nothing that points at the project's code. What asks for the action in words of its own
// ("do you mind", «чи можна») and a delay before it ("wait 10 seconds and then") are read
// past. A question (by its question word where its language puts it, or its question mark),
// a comparison, an opinion, what the speaker does, a text handed over to translate or
// correct, or a work to write about an application or code that uses it is none. The
// words it reads are one table by language and role (TessalDesktopRequestWords). Only the
// request classifier (TessalAssistantRequestPolicy) asks it; use that for a request's kind.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Web/TessalAssistantRequestRule.h"
#include "TessalCore/Web/TessalDesktopApplicationNames.h"

namespace tessal::TessalDesktopActionRequest {

// Whether a request is desktop work, and the rule that decided it either way; no rule when
// nothing in it points either way.
struct Verdict {
    bool isDesktopWork = false;
    std::optional<TessalAssistantRequestRule> rule;
};

// `lowered`: the trimmed, lower-cased message. `applications`: what this desktop's
// entries and windows call its applications. A pure function of its arguments.
Verdict judge(std::string_view lowered, bool projectIsOpen, const TessalDesktopApplicationNames& applications);
// Whether `judge` finds desktop work.
bool matches(std::string_view lowered, bool projectIsOpen, const TessalDesktopApplicationNames& applications);

// Makes what `matches` compares the message with, for these names, ahead of the request
// that asks: on the worker that read them, so that the main thread's send finds it made
// (any thread's call of `matches` with other names makes it again).
void prepare(const TessalDesktopApplicationNames& applications);
// Whether what `matches` needs for these names is made.
bool isPrepared(const TessalDesktopApplicationNames& applications);

// Whether `lowered` names the project's code: a source file ("main.cpp"), or a word such
// as "test", "module", "class" (and their Turkish and Ukrainian forms).
bool namesProjectWork(std::string_view lowered);

// Whether `lowered` names code in so many words: "source code", "this function", "readme".
bool namesCode(std::string_view lowered);

// Whether `lowered` asks to move or hand this chat over ("move this chat to the project"):
// that is the hand-off's, never work on the desktop.
bool handsOverThisChat(std::string_view lowered);

}  // namespace tessal::TessalDesktopActionRequest
