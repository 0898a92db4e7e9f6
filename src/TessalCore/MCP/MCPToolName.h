#pragma once

// Whether an MCP tool's name says that it may change something, read as the words it is
// made of in every way its letters can be split.

#include <string_view>

namespace tessal::mcp_tool_names {

// True when a word of the name is, or hides, a changing verb of a language the rule
// knows: a verb that changes wherever it stands ("delete", "loeschen", "sil"); a verb that
// also names a thing where it opens a step or follows a product ("post_message",
// "git_commit"), though not after a reading verb, a thing or a qualifier ("get_post",
// "workflow_run"); a reading verb or a thing with what it changes ("open_account",
// "place_order"), a changing HTTP method ("http_post"), and the -ing form of a changing
// verb after a joining word ("inspect_while_draining").
// A verb hides in a word made of listed words ("getanddelete", "listyborrar"), at the end
// of a longer word ("xdelete"), across words split apart ("de_lete"), in a run of capitals
// ("listANDDELETE"), behind digits for letters ("d3lete") and behind accents. True too
// for a name it cannot read: no word at all, an invisible character, a word beyond Latin
// letters and digits (another script, a look-alike letter), or a joining word with nothing
// after it. A noun, a qualifier or a product name alone never makes it true.
bool mayChange(std::string_view name);

}  // namespace tessal::mcp_tool_names
