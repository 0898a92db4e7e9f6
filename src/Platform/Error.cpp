#include "Platform/Error.h"

namespace tessal {

const char* Error::what() const noexcept {
    try {
        whatCache_ = message();
    } catch (...) {
        return "error";
    }
    return whatCache_.c_str();
}

}  // namespace tessal
