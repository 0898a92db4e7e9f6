#pragma once

// Why a folder cannot be opened as a project, with the English sentence of the place that
// refused it: callers that show the refusal to the user word it from the kind, in the
// interface language and with the folder's path; a model or a log reads the sentence.

#include <string>
#include <utility>

#include "Development/Basics/DevelopmentError.h"

namespace tessal {

class ProjectFolderRefusal : public DevelopmentError {
public:
    enum class Kind {
        notAFolder,    // a file or anything else that is not a folder
        symbolicLink,  // the path is, or leads through, a symbolic link
        refusedRoot,   // too broad or too sensitive to be a project (ProjectPathPolicy)
        unopenable,    // passed its checks, then could not be opened
        unreadable,    // opened, but its entries could not be listed
    };

    // `systemCode`: the errno of the failed file call behind the refusal, 0 for none.
    ProjectFolderRefusal(Kind kind, std::string sentence, int systemCode = 0)
        : DevelopmentError(std::move(sentence)), kind_(kind), systemCode_(systemCode) {}

    Kind kind() const { return kind_; }
    int systemCode() const { return systemCode_; }

private:
    Kind kind_;
    int systemCode_;
};

}  // namespace tessal
