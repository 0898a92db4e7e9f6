#pragma once

// Stored titles (of a chat, a project, a folder, a page) that try to leave their line or
// turn their words around, with the one line every place draws of them: line breaks and
// tabs as spaces, every other control dropped.

#include <string>
#include <vector>

namespace tessal::test {

struct HostileTitle {
    const char* what;
    std::string stored;
    std::string shown;
};

inline const std::vector<HostileTitle>& hostileTitles() {
    static const std::vector<HostileTitle> rows{
        {"an override closed by a pop, then a line separator", "Old\u202Eevil\u202C\u2028ship log", "Oldevil ship log"},
        {"an override left open before a line feed", "Demo \u202Eevil\nfix", "Demo evil fix"},
        {"embeddings and the left-to-right override", "a\u202Ab\u202Bc\u202Dd\u202Ce", "abcde"},
        {"isolates, one left open", "x\u2066y\u2067z\u2068w\u2069v\u2067", "xyzwv"},
        {"a paragraph separator and CR LF", "one\u2029two\r\nthree", "one two three"},
        {"a lone CR, VT, FF and NEL", "a\rb\vc\fd\u0085e", "a b c d e"},
        {"a tab", "Tab\tstop", "Tab stop"},
        {"zero-width characters", "ze\u200Bro\u200Cwi\u200Ddth\u2060\uFEFF", "zerowidth"},
        {"control codes",
         "bell\x07"
         "esc\x1B[31mred\x7F\u0090",
         "bellesc[31mred"},
        {"directional marks and the soft hyphen", "mark\u200E\u200F\u061Csoft\u00ADer", "marksofter"},
        {"tags outside a flag", "tag\U000E0041\U000E007Fged", "tagged"},
        {"a joined emoji and right-to-left letters stay", "\U0001F469\u200D\U0001F4BB \u05E9\u05DC\u05D5\u05DD",
         "\U0001F469\u200D\U0001F4BB \u05E9\u05DC\u05D5\u05DD"},
    };
    return rows;
}

// Whether `shown` holds a character that no drawn title may: a line break, a tab, a
// control code or a directional or zero-width format character.
inline bool holdsTitleControl(const std::u16string& shown) {
    for (char16_t c : shown) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
        if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200B || c == 0x200E || c == 0x200F ||
            c == 0x2060 || c == 0xFEFF || c == 0x061C || c == 0x00AD)
            return true;
    }
    return false;
}

}  // namespace tessal::test
