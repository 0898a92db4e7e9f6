#include <gtest/gtest.h>

#include "Tessal/Workspace/TessalImageActions.h"

namespace tessal {
namespace {

TEST(ImageActions, TheProposedNameFollowsTheMediaType) {
    struct Case {
        const char* name;
        const char* mediaType;
        const char* proposed;
    };
    const std::vector<Case> cases = {
        {"Screenshot.heic", "image/png", "Screenshot.png"},
        {"Dropped image", "image/png", "Dropped image.png"},
        {"photo.png", "image/jpeg", "photo.jpeg"},
        {"photo.png", "image/JPEG", "photo.png"},
        {"photo.png", "image/jpg", "photo.png"},
        {"a/b/c.webp", "image/webp", "c.webp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TessalImageActions::proposedName(QString::fromUtf8(c.name), QString::fromUtf8(c.mediaType)),
                  QString::fromUtf8(c.proposed))
            << c.name;
}

}  // namespace
}  // namespace tessal
