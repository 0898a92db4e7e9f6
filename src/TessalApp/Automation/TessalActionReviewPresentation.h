#pragma once

// What the action review dialog of the automation centre reads and answers: the review
// to present (while the model's `showConfirmation` is up and a review is pending), its
// details with invisible characters written as escapes, and the two answers. The
// automation model owns one, tells it its state with `update` and receives the answers
// through the actions it gave; the dialog (qml/Automation/ActionReviewDialog.qml) knows
// nothing else of the model. An answer counts once, and only for the review on screen.
// Main thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace tessal {

class TessalActionReviewPresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY changed)
    Q_PROPERTY(QString reviewID READ reviewID NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)

public:
    // One pending review as the model holds it.
    struct Review {
        std::string id;
        std::string details;

        bool operator==(const Review&) const = default;
    };

    struct Actions {
        // Lowers the model's `showConfirmation`; called before either answer.
        std::function<void()> lowerConfirmation;
        // "Execute action": the model's executePending(automatic: false).
        std::function<void()> executePending;
        // "Cancel": clears the model's pending review; nothing runs.
        std::function<void()> clearPending;
    };

    explicit TessalActionReviewPresentation(Actions actions, QObject* parent = nullptr);

    // The model's published state; the dialog shows only with both.
    void update(bool showConfirmation, std::optional<Review> pending);

    bool isPresented() const { return showConfirmation_ && pending_.has_value(); }
    QString reviewID() const { return pending_ ? QString::fromStdString(pending_->id) : QString(); }
    // The review's details as shown: line feeds and tabs kept, every other control or
    // format character (bidi overrides, zero-width characters, NUL) as "\u{202E}".
    QString details() const;

    // The dialog's answers for the review `id` it shows; ignored for any other review or
    // while none is presented. Either closes the dialog first.
    Q_INVOKABLE void execute(const QString& id);
    Q_INVOKABLE void cancel(const QString& id);

signals:
    void changed();

private:
    bool answers(const QString& id);

    Actions actions_;
    bool showConfirmation_ = false;
    std::optional<Review> pending_;
};

}  // namespace tessal
