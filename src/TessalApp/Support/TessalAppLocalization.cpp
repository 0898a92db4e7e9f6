/*
 * Passes the shared localization on to Qt bindings. A language change arrives through the
 * subscription, is queued on this object, and then raises the revision and emits the one signal
 * that the properties share. The text and number methods read the current language at each call.
 */
#include "TessalApp/Support/TessalAppLocalization.h"

#include <QMetaObject>

#include "Platform/ByteCountFormat.h"
#include "Platform/Locale.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

TessalAppLocalization::TessalAppLocalization(std::shared_ptr<TessalLocalization> localization, QObject* parent)
    : QObject(parent), localization_(std::move(localization)) {
    // Observers are told before the value changes; the views read the new value after,
    // so the language revision moves once the change has landed.
    subscription_ = localization_->subscribe([this](TessalResourceLanguage) {
        // Qt drops the queued call if this object is destroyed first, so the inner `this` is not
        // used after its end.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Raised before the signal, so that bindings evaluated in answer to it read the
                // new revision.
                ++languageRevision_;
                emit languageChanged();
            },
            Qt::QueuedConnection);
    });
}

// The subscribed callback holds a bare `this`, so it must be gone before the object is.
TessalAppLocalization::~TessalAppLocalization() { localization_->unsubscribe(subscription_); }

int TessalAppLocalization::language() const { return static_cast<int>(localization_->language()); }

void TessalAppLocalization::setLanguage(int language) {
    // Values outside the enumeration are ignored. The bound names the last language, so one added
    // after it has to move the bound.
    if (language < 0 || language > static_cast<int>(TessalResourceLanguage::ukrainian)) return;
    localization_->setLanguage(static_cast<TessalResourceLanguage>(language));
}

QString TessalAppLocalization::localeName() const {
    // The saved choice may be the system's language; `resolved` makes it a concrete one, and what
    // is neither Turkish nor Ukrainian reads as "en".
    switch (resolved(localization_->language())) {
        case TessalResourceLanguage::turkish:
            return QStringLiteral("tr");
        case TessalResourceLanguage::ukrainian:
            return QStringLiteral("uk");
        default:
            return QStringLiteral("en");
    }
}

// The unnamed last parameter is the revision: unused here, it only makes a binding depend on it.
QString TessalAppLocalization::string(const QString& key, const QString& fallback, int) const {
    return QString::fromStdString(TessalAppText::string(key.toStdString(), fallback.toStdString()));
}

QString TessalAppLocalization::plural(const QString& key, qint64 count, const QString& one, const QString& other,
                                      int) const {
    return QString::fromStdString(TessalAppText::plural(key.toStdString(), count, one.toStdString(),
                                                        other.toStdString(), localeName().toStdString()));
}

QString TessalAppLocalization::integer(qint64 value, int) const {
    return QString::fromStdString(
        locale::formatInteger(value, locale::interfaceLocaleId(localeName().toStdString()), true));
}

QString TessalAppLocalization::fileSize(qint64 bytes, int) const {
    return QString::fromStdString(
        locale::formatByteCount(bytes, locale::ByteCountStyle::file, localeName().toStdString()));
}

}  // namespace tessal
