/*
 * Holds one request for user input with its draft answers, and converts the request to and from
 * the maps the view uses. A new request starts a new draft, setAnswer() edits it, and canSend()
 * and canSkip() try the same draft calls that submit() and skip() use. Those two and dismiss() act
 * only while the request's id matches the current one set from outside; results leave through an
 * optional port and then a signal.
 */
#include "TessalApp/Activity/TessalUserInputCard.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

QString cardText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TessalUserInputCard::TessalUserInputCard(QObject* parent) : QObject(parent) {}

// The draft is reset before any signal, so no handler sees the new request with old answers.
// currentChanged is emitted too because isCurrentRequest() depends on the request's id.
void TessalUserInputCard::setRequest(TessalUserInputRequest request) {
    request_ = std::move(request);
    draft_ = {};
    ++draftRevision_;
    emit requestChanged();
    emit currentChanged();
    emit draftChanged();
}

void TessalUserInputCard::setRequestView(const QVariantMap& view) {
    const auto id = Uuid::parse(view.value(QStringLiteral("id")).toString().toStdString());
    // A view whose id does not parse is ignored; the present request and draft stay.
    if (!id) return;
    // The same request handed over again must not wipe answers already typed. A request that still
    // has no questions is let through so it can be filled.
    if (*id == request_.id && !request_.questions.empty()) return;
    std::vector<TessalUserInputQuestion> questions;
    // Missing keys do not stop the conversion: they become empty strings or empty lists.
    for (const QVariant& item : view.value(QStringLiteral("questions")).toList()) {
        const QVariantMap question = item.toMap();
        std::vector<TessalUserInputOption> options;
        for (const QVariant& option : question.value(QStringLiteral("options")).toList())
            options.emplace_back(option.toMap().value(QStringLiteral("label")).toString().toStdString(),
                                 option.toMap().value(QStringLiteral("description")).toString().toStdString());
        questions.emplace_back(question.value(QStringLiteral("id")).toString().toStdString(),
                               question.value(QStringLiteral("question")).toString().toStdString(), std::move(options));
    }
    setRequest(TessalUserInputRequest(*id, std::move(questions)));
}

QVariantMap TessalUserInputCard::requestView() const {
    return {{QStringLiteral("id"), requestID()}, {QStringLiteral("questions"), questions()}};
}

QString TessalUserInputCard::requestID() const { return cardText(request_.id.text()); }

QVariantList TessalUserInputCard::questions() const {
    QVariantList list;
    for (const auto& question : request_.questions) {
        QVariantList options;
        for (const auto& option : question.options)
            options.append(
                QVariantMap{{"label", cardText(option.label)}, {"description", cardText(option.description)}});
        list.append(QVariantMap{
            {"id", cardText(question.id)}, {"question", cardText(question.question)}, {"options", options}});
    }
    return list;
}

void TessalUserInputCard::setCurrentRequestID(const QString& id) {
    if (id == currentRequestID_) return;
    currentRequestID_ = id;
    emit currentChanged();
}

// Compares parsed ids, not their text. When the current id does not parse, no request is current.
bool TessalUserInputCard::isCurrentRequest() const {
    const auto current = Uuid::parse(currentRequestID_.toStdString());
    return current && *current == request_.id;
}

std::string TessalUserInputCard::skippedAnswer() const {
    // The port's text, when set, replaces the localized default for both canSkip() and skip().
    if (ports_.skippedAnswer) return ports_.skippedAnswer();
    return TessalAppText::string("questionSkippedAnswer", "Skip this question and use your best judgment.");
}

// Tells only whether the draft makes a response; submit() also checks that the request is current.
bool TessalUserInputCard::canSend() const { return draft_.response(request_).has_value(); }

bool TessalUserInputCard::canSkip() const {
    return draft_.responseSkippingUnanswered(request_, skippedAnswer()).has_value();
}

QString TessalUserInputCard::answer(const QString& questionID) const {
    return cardText(draft_.value(questionID.toStdString()));
}

// Every call counts as a change, even with an equal value: the revision rises and draftChanged
// goes out.
void TessalUserInputCard::setAnswer(const QString& questionID, const QString& value) {
    draft_.setValue(value.toStdString(), questionID.toStdString());
    ++draftRevision_;
    emit draftChanged();
}

bool TessalUserInputCard::isTooLong(const QString& answer) {
    return TessalUserInputDraft::isTooLong(answer.toStdString());
}

void TessalUserInputCard::deliver(const TessalUserInputResponse& response) {
    QVariantList answers;
    for (const auto& answer : response.answers)
        answers.append(QVariantMap{{"questionID", cardText(answer.questionID)}, {"value", cardText(answer.value)}});
    // The port runs before the signal, and the signal goes out even without a port. The response
    // belongs to the caller's local variable, so a port that sets a new request does not pull it
    // away.
    if (ports_.respond) ports_.respond(response);
    emit responded(QVariantMap{{"requestID", cardText(response.requestID.text())}, {"answers", answers}});
}

bool TessalUserInputCard::submit() {
    if (!isCurrentRequest()) return false;
    const auto response = draft_.response(request_);
    if (!response) return false;
    deliver(*response);
    return true;
}

bool TessalUserInputCard::skip() {
    if (!isCurrentRequest()) return false;
    const auto response = draft_.responseSkippingUnanswered(request_, skippedAnswer());
    if (!response) return false;
    deliver(*response);
    return true;
}

// Needs nothing from the draft and delivers no response: it only calls the stop port and then
// signals. False means the request was not current and neither happened.
bool TessalUserInputCard::dismiss() {
    if (!isCurrentRequest()) return false;
    if (ports_.stop) ports_.stop();
    emit stopRequested();
    return true;
}

}  // namespace tessal
