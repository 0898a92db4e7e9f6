#pragma once

// The two tools through which an agent run asks to continue its work in another project
// (listing the projects and their chats, parking a hand-off chooser), the projects one
// response offers them, and the compact JSON of their listings. The hand-off model
// serves the calls (TessalHandoffModel).

#include <string>
#include <utility>
#include <vector>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

struct TessalChatHandoffToolProject {
    // "project-" and the 1-based position in the snapshot.
    std::string id;
    std::string path;
    std::string name;
    std::vector<std::string> sourceFolders;
};

// The projects offered to one response's tools, taken when it starts.
struct TessalChatHandoffToolContext {
    TessalResponseIdentity response;
    std::vector<TessalChatHandoffToolProject> projects;
};

namespace TessalChatHandoffTools {

inline constexpr std::string_view listName = "tessal_list_project_chats";
inline constexpr std::string_view prepareName = "tessal_prepare_chat_handoff";

const std::vector<DevelopmentExternalTool>& definitions();
bool handles(const DevelopmentToolCall& call);

// Rows of string members as one compact JSON array: no spaces, "/" as "\/", "[]" when
// there are none.
std::string encodedMetadata(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows);

}  // namespace TessalChatHandoffTools

}  // namespace tessal
