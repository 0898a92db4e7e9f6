#pragma once

// The generation settings fields of one form as the views edit them: the two token
// budgets, the temperature and top P as typed texts, and the thinking choice among
// those the model's thinking support offers. It holds a TessalModelSettingsDraft and
// reads nothing else; the form that owns it loads the draft and reads it back when it
// saves (the built-in engine's section, the connection editor).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <vector>

#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "TessalApp/Models/TessalModelSettingsDraft.h"

namespace tessal {

class TessalModelSettingsFieldsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString contextTokens READ contextTokens WRITE setContextTokens NOTIFY changed)
    Q_PROPERTY(QString maxOutputTokens READ maxOutputTokens WRITE setMaxOutputTokens NOTIFY changed)
    Q_PROPERTY(QString temperature READ temperature WRITE setTemperature NOTIFY changed)
    Q_PROPERTY(QString topP READ topP WRITE setTopP NOTIFY changed)
    // What the empty budget fields show when a connection publishes its budgets; empty
    // means the view's "Automatic".
    Q_PROPERTY(QString contextPlaceholder READ contextPlaceholder NOTIFY changed)
    Q_PROPERTY(QString outputPlaceholder READ outputPlaceholder NOTIFY changed)
    Q_PROPERTY(bool includesSampling READ includesSampling NOTIFY changed)
    // The titles of the offered thinking choices, and the one shown.
    Q_PROPERTY(QVariantList thinkingChoices READ thinkingChoices NOTIFY changed)
    Q_PROPERTY(int thinkingIndex READ thinkingIndex NOTIFY changed)
    // A picker of one choice has nothing to choose.
    Q_PROPERTY(bool thinkingEnabled READ thinkingEnabled NOTIFY changed)
public:
    explicit TessalModelSettingsFieldsController(QObject* parent = nullptr);

    const TessalModelSettingsDraft& draft() const { return draft_; }
    void setDraft(TessalModelSettingsDraft draft);
    const TessalModelThinkingSupport& support() const { return support_; }
    // The choices follow the support. Unless the support is not verified yet, a chosen
    // one it does not offer becomes Automatic in the draft; an unverified support keeps
    // the stored choice, which the picker shows as Automatic.
    void setSupport(TessalModelThinkingSupport support);
    void setPlaceholders(QString context, QString output);
    void setIncludesSampling(bool includes);

    QString contextTokens() const { return QString::fromStdString(draft_.budget.contextTokens); }
    QString maxOutputTokens() const { return QString::fromStdString(draft_.budget.maxOutputTokens); }
    QString temperature() const { return QString::fromStdString(draft_.sampling.temperature); }
    QString topP() const { return QString::fromStdString(draft_.sampling.topP); }
    void setContextTokens(const QString& text);
    void setMaxOutputTokens(const QString& text);
    void setTemperature(const QString& text);
    void setTopP(const QString& text);
    const QString& contextPlaceholder() const { return contextPlaceholder_; }
    const QString& outputPlaceholder() const { return outputPlaceholder_; }
    bool includesSampling() const { return includesSampling_; }
    QVariantList thinkingChoices() const;
    int thinkingIndex() const;
    bool thinkingEnabled() const { return choices().size() > 1; }
    std::vector<TessalModelThinkingChoice> choices() const { return TessalModelThinkingChoice::available(support_); }

    // The picker's choice, written only when the user picks one.
    Q_INVOKABLE void chooseThinking(int index);

signals:
    void changed();

private:
    TessalModelSettingsDraft draft_;
    TessalModelThinkingSupport support_ = TessalModelThinkingSupport::unverified();
    QString contextPlaceholder_;
    QString outputPlaceholder_;
    bool includesSampling_ = true;
};

}  // namespace tessal
