#pragma once

// Recognises a plain request for an action in a desktop application, wherever its verb
// stands ("add 2 and 3 in the calculator", "gedit'i aç ve merhaba yaz", "додай 2 і 3 у
// калькуляторі"): an action verb (a two-word one such as "bring up" included) together
// with an application named as the place of the action, as the owner of what is acted on
// ("the calculator's display", "hesap makinesinin ekranı", "екран калькулятора") or
// addressed before a colon ("gedit: type hello"), and nothing that points at the
// project's code. Only the request classifier (TessalAssistantRequestPolicy) asks it; use
// that for a request's kind.

#include <string>
#include <string_view>
#include <vector>

namespace tessal::TessalDesktopActionRequest {

// `lowered`: the trimmed, lower-cased message. `applicationNames`: the installed
// applications' names (any case), which count only with a project open.
bool matches(std::string_view lowered, bool projectIsOpen, const std::vector<std::string>& applicationNames);

// Whether `lowered` names the project's code: a source file ("main.cpp"), or a word such
// as "test", "module", "class" (and their Turkish and Ukrainian forms).
bool namesProjectWork(std::string_view lowered);

}  // namespace tessal::TessalDesktopActionRequest
