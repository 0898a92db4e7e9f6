#pragma once

// An HTML document parsed once by libxml2's HTML parser into a flat list of events
// (start tags, end tags, text, comments), so that text, title, results and links are
// all read from the one parse without recursion.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class TessalWebHTMLDocument {
public:
    struct Attribute {
        std::string name;                  // lower case
        std::optional<std::string> value;  // character references decoded; absent without "="
    };

    struct Event {
        enum class Kind { startTag, endTag, text, comment };
        Kind kind = Kind::text;
        std::string name;                   // element name in lower case, for tags
        std::vector<Attribute> attributes;  // start tags only
        std::string text;                   // text only, references decoded
        std::size_t end = 0;                // for a start tag: index of its end tag (the parser balances them)

        // The first attribute of that name, or nullptr.
        const Attribute* attribute(std::string_view attributeName) const;
    };

    // Elements deeper than 512 levels end the reading (the text before them stays).
    // Input is taken as UTF-8 whatever a <meta charset> says; invalid bytes and NUL become
    // U+FFFD. A numeric reference to no character, or to U+007F, stays as written.
    // Nothing is fetched.
    static TessalWebHTMLDocument parse(std::string_view html);

    const std::deque<Event>& events() const { return events_; }

private:
    std::deque<Event> events_;
};

}  // namespace tessal
