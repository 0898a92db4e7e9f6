#pragma once

// Outside text (a chat title, a file or server name) set among the application's own
// words: a direction override it leaves open would run on into them, and its
// right-to-left letters would pull the neighbouring punctuation along. `isolated` keeps
// such a text to itself. Use it where a text is shown, never on text that is stored,
// compared or sent.

#include <string>
#include <string_view>

namespace tessal::text {

// The text with every directional embedding, override and isolate control that is not
// closed (or that closes nothing) in its own line removed; paired ones stay.
std::string droppingUnpairedDirectionalControls(std::string_view text);

// Outside text shown on one line (a chat's, task's, project's, schedule's or
// notification's title in a row, a menu, a sheet, a window's title or an accessible
// name): each line break (CR LF as one, LF, VT, FF, CR, U+0085, U+2028, U+2029) and tab
// one space, and every other control character dropped (control codes, directional
// embeddings, overrides, isolates and marks, zero-width and other format characters;
// the joiners and tags inside an emoji stay), so that the text can neither end the line
// early, turn its words around, nor hide a character.
std::string oneLine(std::string_view text);

// A text that holds right-to-left letters or directional controls: its unpaired controls
// dropped, inside a first-strong isolate (U+2068 ... U+2069). Any other text, and a text
// whose every such letter and control already stands inside its own closed isolates (a
// sentence filled with isolated names), comes back as it is.
std::string isolated(std::string_view text);

}  // namespace tessal::text
