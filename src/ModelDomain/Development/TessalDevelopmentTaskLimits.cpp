#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "Platform/Text.h"

namespace tessal::TessalDevelopmentTaskLimits {

bool requiresTextAttachment(std::string_view text) {
    if (text.size() > TessalTaskPromptLimits::maximumUTF8Bytes) {
        return true;
    }
    // At most 12000 bytes here, so counting the clusters stays cheap.
    return text::graphemeCount(text) > TessalTaskPromptLimits::maximumCharacters;
}

}  // namespace tessal::TessalDevelopmentTaskLimits
