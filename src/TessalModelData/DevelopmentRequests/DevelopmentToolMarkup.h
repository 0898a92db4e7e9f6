#pragma once

// Recognition of tool calls that a model printed as text instead of calling a tool.

#include <string_view>

namespace tessal {

// True when the model's own tool-call format is the XML-like function grammar of the
// Qwen3-Coder family, judged by the part of the name after its last "/".
bool developmentUsesFunctionXMLGrammar(std::string_view modelName);

// True when the reply holds "<function=name>" or "<tool_call>{..."name":..."arguments":...}
// </tool_call>" markup at a line start outside fenced code blocks.
bool hasUnfencedDevelopmentToolMarkup(std::string_view text);

}  // namespace tessal
