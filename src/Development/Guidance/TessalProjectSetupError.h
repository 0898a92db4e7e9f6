#pragma once

// Why a project's setup files could not be written: the system's error number and the
// path it concerns (empty when the folder was not given as a local path).

#include <string>

#include "Platform/Error.h"

namespace tessal {

class TessalProjectSetupError : public Error {
public:
    TessalProjectSetupError(int code, std::string path);

    int code() const { return code_; }
    const std::string& path() const { return path_; }

    bool operator==(const TessalProjectSetupError& other) const { return code_ == other.code_ && path_ == other.path_; }

private:
    int code_ = 0;
    std::string path_;
};

}  // namespace tessal
