#include "TessalApp/Basics/TessalStatusLines.h"

namespace tessal {

void TessalStatusLines::setError(std::optional<TessalWorkspaceError> error) {
    error_ = std::move(error);
    emit errorChanged();
}

void TessalStatusLines::setErrorMessage(std::optional<std::string> message) {
    if (message)
        setError(TessalWorkspaceError{std::move(*message), false});
    else
        setError(std::nullopt);
}

QString TessalStatusLines::errorMessage() const { return error_ ? QString::fromStdString(error_->message) : QString(); }

void TessalStatusLines::setStatus(std::optional<std::string> status) {
    status_ = std::move(status);
    emit statusChanged();
}

QString TessalStatusLines::statusMessage() const { return status_ ? QString::fromStdString(*status_) : QString(); }

}  // namespace tessal
