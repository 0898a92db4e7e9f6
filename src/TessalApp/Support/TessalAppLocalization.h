#pragma once

// The interface language as the views see it: the saved choice, the resolved locale
// ("en", "tr" or "uk") and a language revision that changes with the language, so that every
// binding that reads a text through `string` is evaluated again. One per application;
// engine code looks texts up through TessalLocalizedBundle directly.

#include <QObject>
#include <QString>
#include <memory>

#include "TessalLocalization/TessalLocalization.h"

namespace tessal {

class TessalAppLocalization : public QObject {
    Q_OBJECT
    // 0 system, 1 English, 2 Turkish, 3 Ukrainian.
    Q_PROPERTY(int language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY languageChanged)
    Q_PROPERTY(int languageRevision READ languageRevision NOTIFY languageChanged)
public:
    explicit TessalAppLocalization(std::shared_ptr<TessalLocalization> localization, QObject* parent = nullptr);
    ~TessalAppLocalization() override;

    int language() const;
    void setLanguage(int language);
    QString localeName() const;
    int languageRevision() const { return languageRevision_; }
    const std::shared_ptr<TessalLocalization>& localization() const { return localization_; }

    // The application table's text of `key` in the current language, else English,
    // else `fallback`. Bindings pass `languageRevision` along so that they follow a change.
    Q_INVOKABLE QString string(const QString& key, const QString& fallback, int revision = 0) const;
    // The form of `key` that follows `count` in the current language, "%d" filled
    // (TessalAppText::plural); `one` and `other` are the English fallbacks.
    Q_INVOKABLE QString plural(const QString& key, qint64 count, const QString& one, const QString& other,
                               int revision = 0) const;
    // `value` as a whole number with the current language's digit grouping.
    Q_INVOKABLE QString integer(qint64 value, int revision = 0) const;
    // A file's size as the current language writes it ("110 байтів", "1,5 MB"), as
    // locale::formatByteCount writes file sizes everywhere else.
    Q_INVOKABLE QString fileSize(qint64 bytes, int revision = 0) const;

signals:
    void languageChanged();

private:
    std::shared_ptr<TessalLocalization> localization_;
    TessalLocalization::SubscriptionId subscription_ = 0;
    int languageRevision_ = 0;
};

}  // namespace tessal
