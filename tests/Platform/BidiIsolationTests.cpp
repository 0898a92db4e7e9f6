/*
 * Checks how text that mixes writing directions is kept from reordering what surrounds it. One
 * function wraps such text in an isolate and mends its controls, one only removes controls that
 * have no partner, and one flattens text to a single line without them. The first and last run
 * over tables of IsolationCase, whose name is printed when a row fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/BidiIsolation.h"

using namespace tessal;

namespace {

constexpr const char* kFSI = "\u2068";
constexpr const char* kPDI = "\u2069";

// The first-strong isolate lets the text pick its own direction from its first strong letter, and
// the pop after it ends that effect before the text that follows.
std::string wrapped(const std::string& text) { return kFSI + text + kPDI; }

struct IsolationCase {
    const char* name;
    std::string text;
    std::string shown;
};

}  // namespace

TEST(BidiIsolation, KeepsOutsideTextToItself) {
    const IsolationCase cases[] = {
        {"left-to-right text stays as it is", "R&D <b>x</b> café", "R&D <b>x</b> café"},
        {"an open override is dropped", "R&D\u202Eevil", wrapped("R&Devil")},
        {"a closed override stays", "a\u202Eevil\u202Cb", wrapped("a\u202Eevil\u202Cb")},
        {"a stray pop is dropped", "a\u202Cb\u2069c", wrapped("abc")},
        {"an isolate left open is dropped", "x\u2067y", wrapped("xy")},
        {"a closed isolate drops the override opened inside it", "\u2066a\u202Eb\u2069", wrapped("\u2066ab\u2069")},
        {"a line end closes nothing", "a\u202E\nb\u202C", wrapped("a\nb")},
        {"right-to-left letters are isolated", "שלום 1", wrapped("שלום 1")},
        {"an isolated text is not isolated twice", wrapped("R&Devil"), wrapped("R&Devil")},
        {"a sentence of isolated names is left as it is", "Remove " + wrapped("Loop1") + "?",
         "Remove " + wrapped("Loop1") + "?"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(text::isolated(row.text), row.shown) << row.name;
        // A second pass must change nothing, so text isolated twice on its way to the screen gains
        // no extra marks.
        EXPECT_EQ(text::isolated(text::isolated(row.text)), row.shown) << row.name;
    }
}

// A row's one line: line breaks and tabs as spaces, no control character at all (the
// joiners and tags of an emoji aside), the rest as it is.
TEST(BidiIsolation, OneLineReadsBreaksAsSpacesAndDropsControls) {
    // A \x escape takes every hex digit that follows, so literals are split before letters such as
    // c and e. The control-code row passes the length 11 because the NUL at index 1 would
    // otherwise end the string.
    const IsolationCase cases[] = {
        {"separators", "Harbour\u2028pilots\u2029now", "Harbour pilots now"},
        {"CR LF is one space, a lone CR or LF one each",
         "a\r\nb\rc\nd\x0B"
         "e\x0C"
         "f\u0085g",
         "a b c d e f g"},
        {"a closed override goes", "a\u202Eevil\u202Cb", "aevilb"},
        {"embeddings and isolates go", "\u202Ax\u202By\u2066z\u2067w\u2068v\u2069", "xyzwv"},
        {"right-to-left letters stay, directional marks go, a tab is a space", "\u200Fשלום\tx\u200E", "שלום x"},
        {"zero-width and other format characters go", "a\u200Bb\u2060c\uFEFFd\u00ADe\u200Cf\u061Cg\u180Eh\uFFF9i",
         "abcdefghi"},
        {"control codes go",
         std::string("a\0b\x01"
                     "c\x1B"
                     "d\x7F"
                     "e\x1C"
                     "f",
                     11) +
             "\u0090g",
         "abcdefg"},
        {"tags outside a flag go", "a\U000E0041\U000E007Fb", "ab"},
        {"a joined emoji and a flag's tags stay",
         "\U0001F469\u200D\U0001F4BB \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F",
         "\U0001F469\u200D\U0001F4BB \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"},
        {"a joiner between letters goes", "a\u200Db", "ab"},
        {"invalid bytes read as the replacement character",
         "a\xFF"
         "b",
         "a\uFFFDb"},
    };
    for (const auto& row : cases) EXPECT_EQ(text::oneLine(row.text), row.shown) << row.name;
}

TEST(BidiIsolation, DropsOnlyUnpairedControls) {
    EXPECT_EQ(text::droppingUnpairedDirectionalControls("evil\u202Etxt.py"), "eviltxt.py");
    // The matched pair stays and only the override left open at the end goes; no isolate is added.
    EXPECT_EQ(text::droppingUnpairedDirectionalControls("\u202Bא\u202C\u202E"), "\u202Bא\u202C");
    EXPECT_EQ(text::droppingUnpairedDirectionalControls("plain"), "plain");
}
