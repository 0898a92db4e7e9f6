#pragma once

// The words a tool's name is read with: the verbs that change something in each language
// the rule knows, the verbs that only read, the words that join a second step, and the
// things, qualifiers and products a name may hold.

#include <string_view>

namespace tessal::mcp_tool_names {

enum class WordKind {
    unknown,          // no list holds it: a name, a noun or a product the lists do not know
    thing,            // a thing a tool reads ("file", "users", "posts"): a noun wherever it stands
    qualifier,        // an article, a preposition or a qualifier ("by", "latest", "staged")
    product,          // a product or service ("git", "slack"), which a changing verb may follow
    reading,          // a verb that only reads ("get", "list", "geocode")
    joining,          // a word that joins a second step ("and", "then", "und", "ve")
    changing,         // a verb that changes something wherever it stands ("delete", "loeschen")
    changingOrThing,  // a changing verb that also names a thing ("update", "commit", "move")
    thingOrChanging,  // a thing that is also a changing verb ("post", "run", "tag", "report")
    changingFirst,    // a thing that is a changing verb only where it opens a step ("log")
};

// The kind of a folded word (lower-case ASCII letters and digits), counting the plural of
// a thing and the third person of a verb ("posts" is a thing, "deletes" changing) and a
// changing verb behind a prefix ("unpublish", "bulkdelete").
WordKind kindOf(std::string_view word);

// Any of the changing kinds.
bool isChangingKind(WordKind kind);

// The -ing form of a changing verb ("draining", "deleting").
bool isChangingIngForm(std::string_view word);

// Ends with a changing verb of six letters or more ("xdelete", "fooloeschen").
bool endsWithChangingVerb(std::string_view word);

// The two words name one thing ("pull" and "request", "log" and "entries").
bool nameOneThing(std::string_view first, std::string_view second);

// The words change something together though the first alone does not ("open" and
// "account", "place" and "order", "open", "pull" and "request"); `third` is the word after
// the second, or empty.
bool changeTogether(std::string_view first, std::string_view second, std::string_view third);

// The second word is a changing method of the first ("http" and "post").
bool isChangingMethod(std::string_view protocol, std::string_view verb);

}  // namespace tessal::mcp_tool_names
