/*
 * Keeps the error line and the status line, and signals the views when either is set. An error may
 * be held twice, as a fixed sentence and as a shown text that can be read anew in another
 * language. A standing notice hides the status without erasing it, so the status shows again once
 * the notice is cleared.
 */
#include "TessalApp/Basics/TessalStatusLines.h"

#include "TessalApp/Basics/TessalLanguageChanges.h"

namespace tessal {

TessalStatusLines::TessalStatusLines(QObject* parent) : QObject(parent) {
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this,
            &TessalStatusLines::languageChanged);
}

void TessalStatusLines::setError(std::optional<TessalWorkspaceError> error) {
    error_ = std::move(error);
    // Drops any earlier shown text, which would otherwise take precedence over the new error when
    // the line is read.
    errorText_.reset();
    emit errorChanged();
}

void TessalStatusLines::setErrorMessage(std::optional<TessalShownText> message) {
    if (!message) return setError(std::nullopt);
    // Reads the text before message is moved from on the next line.
    error_ = TessalWorkspaceError{message->text(), false};
    errorText_ = std::move(message);
    emit errorChanged();
}

std::optional<TessalShownText> TessalStatusLines::shownError() const {
    if (errorText_) return errorText_;
    return error_ ? std::optional<TessalShownText>(error_->message) : std::nullopt;
}

QString TessalStatusLines::errorMessage() const {
    if (errorText_) return QString::fromStdString(errorText_->text());
    return error_ ? QString::fromStdString(error_->message) : QString();
}

void TessalStatusLines::setStatus(std::optional<TessalShownText> status, bool offersModels) {
    status_ = std::move(status);
    statusOffersModels_ = offersModels;
    emit statusChanged();
}

void TessalStatusLines::setStandingNotice(std::optional<TessalShownText> notice, bool offersModels) {
    // Compared before the move overwrites standing_. Equal has_value results guarantee that
    // standing_ holds a text whenever notice does, so both can be dereferenced.
    const bool same = notice.has_value() == standing_.has_value() && offersModels == standingOffersModels_ &&
                      (!notice || notice->text() == standing_->text());
    standing_ = std::move(notice);
    standingOffersModels_ = offersModels;
    if (!same) emit statusChanged();
}

QString TessalStatusLines::statusMessage() const {
    if (standing_) return QString::fromStdString(standing_->text());
    return status_ ? QString::fromStdString(status_->text()) : QString();
}

}  // namespace tessal
