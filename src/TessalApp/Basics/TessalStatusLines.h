#pragma once

// The window's two lines that every feature writes: the error line (with whether it offers
// the local context budget's help) and the status line, each with its own change signal.
// The application model owns the one instance and writes it for the features; views read
// and dismiss it here (`model.statusLines`). Beside the status a feature writes, the line
// holds what the engine or the connection lacks while that lasts (no engine, no answer):
// its owner follows what it depends on and sets it, and it reads before any status, in
// every chat. Why the composer cannot send is the chats' (TessalSendRefusal), which
// repeats this notice and which the window's line shows first.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalWorkspaceError.h"

namespace tessal {

class TessalStatusLines : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(bool showsLocalContextBudgetHelp READ showsLocalContextBudgetHelp NOTIFY errorChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool statusOffersModels READ statusOffersModels NOTIFY statusChanged)

public:
    explicit TessalStatusLines(QObject* parent = nullptr);

    const std::optional<TessalWorkspaceError>& error() const { return error_; }
    void setError(std::optional<TessalWorkspaceError> error);
    // A plain error sentence (no context-budget hint), or none to clear the line. It is
    // shown as made when read; `error()` keeps the sentence as it was made.
    void setErrorMessage(std::optional<TessalShownText> message);
    QString errorMessage() const;
    // The error line as it is kept, for a view that repeats it (the sentence made, when it
    // was set as one).
    std::optional<TessalShownText> shownError() const;
    bool showsLocalContextBudgetHelp() const { return error_ && error_->showsLocalContextBudgetHelp; }

    // The status the features wrote last, as it reads now; kept as a shown text, so that it
    // follows the language.
    std::optional<std::string> status() const { return status_ ? std::optional(status_->text()) : std::nullopt; }
    // `offersModels`: the line is what to do in Manage Models…, and the view offers it.
    void setStatus(std::optional<TessalShownText> status, bool offersModels = false);
    // What the engine or the connection lacks, or none once that no longer holds. A new chat
    // or a status written meanwhile does not clear it.
    void setStandingNotice(std::optional<TessalShownText> notice, bool offersModels = false);
    const std::optional<TessalShownText>& standingNotice() const { return standing_; }
    // The line as shown: the standing notice, else the status.
    QString statusMessage() const;
    bool statusOffersModels() const { return standing_ ? standingOffersModels_ : status_ && statusOffersModels_; }
    // After a change of the interface language (TessalLanguageChanges): both lines are read
    // again.
    void languageChanged() {
        emit statusChanged();
        if (errorText_) emit errorChanged();
    }

    Q_INVOKABLE void dismissError() { setError(std::nullopt); }
    // A view's own failure in words from outside the tables, shown as they are.
    Q_INVOKABLE void showErrorMessage(const QString& message) { setErrorMessage(message.toStdString()); }
    // A view's own failure (a file it could not write) as the table's text of `key` (else
    // `fallback`), made when shown, so that it follows a change of language.
    Q_INVOKABLE void showErrorText(const QString& key, const QString& fallback) {
        setErrorMessage(TessalShownText::key(key.toStdString(), fallback.toStdString()));
    }

signals:
    void errorChanged();
    void statusChanged();

private:
    std::optional<TessalWorkspaceError> error_;
    std::optional<TessalShownText> errorText_;
    std::optional<TessalShownText> status_;
    bool statusOffersModels_ = false;
    std::optional<TessalShownText> standing_;
    bool standingOffersModels_ = false;
};

}  // namespace tessal
