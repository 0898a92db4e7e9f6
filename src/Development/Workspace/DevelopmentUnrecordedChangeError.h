#pragma once

// The workspace wrote a file but could not save the change in the project's change
// history. The failure is reported like any other, yet the file on disk did change, so
// a caller that counts changes must count this one.

#include <string>
#include <utility>

#include "Development/Basics/DevelopmentError.h"

namespace tessal {

class DevelopmentUnrecordedChangeError : public DevelopmentError {
public:
    DevelopmentUnrecordedChangeError(std::string path, const std::string& cause)
        : DevelopmentError("The file was written, but its change history could not be saved: " + cause),
          path_(std::move(path)) {}

    // The project-relative path of the file that was written.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tessal
