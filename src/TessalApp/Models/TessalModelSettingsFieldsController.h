#pragma once

// The settings fields' form over one TessalModelSettingsDraft: the four texts as typed,
// the thinking picker's choices and the entry it shows, and the placeholders and hints a
// connection's published limits give. Its owner (the connection editor, the built-in
// engine's settings section) replaces the draft and the thinking support, hears of every
// change of the draft through `draftChanged`, and converts the draft itself with
// TessalModelSettingsDraft::settings. Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "TessalApp/Models/TessalModelSettingsDraft.h"

namespace tessal {

class TessalModelSettingsFieldsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString contextTokens READ contextTokens WRITE setContextTokens NOTIFY changed)
    Q_PROPERTY(QString maxOutputTokens READ maxOutputTokens WRITE setMaxOutputTokens NOTIFY changed)
    Q_PROPERTY(QString temperature READ temperature WRITE setTemperature NOTIFY changed)
    Q_PROPERTY(QString topP READ topP WRITE setTopP NOTIFY changed)
    // The choices the thinking support offers, by title; the picker is disabled when there
    // is only one.
    Q_PROPERTY(QStringList thinkingOptions READ thinkingOptions NOTIFY changed)
    // The draft's choice when it is offered, else automatic (0); showing never changes it.
    Q_PROPERTY(int thinkingIndex READ thinkingIndex NOTIFY changed)
    Q_PROPERTY(QString contextPlaceholder READ contextPlaceholder NOTIFY changed)
    // "This model supports up to %@ output tokens.", empty when the limit is not known.
    Q_PROPERTY(QString outputLimitText READ outputLimitText NOTIFY changed)
    // A connection other than an Ollama one: its request budget is Tessal's, not the
    // server's capacity.
    Q_PROPERTY(bool showsRequestBudgetHint READ showsRequestBudgetHint NOTIFY changed)
    // False for a Claude connection, whose sampling and thinking the model manages.
    Q_PROPERTY(bool showsSamplingAndThinking READ showsSamplingAndThinking NOTIFY changed)
public:
    explicit TessalModelSettingsFieldsController(QObject* parent = nullptr);

    const TessalModelSettingsDraft& draft() const { return draft_; }
    // Replaces the draft; a different one calls `draftChanged`.
    void setDraft(TessalModelSettingsDraft draft);
    const TessalModelThinkingSupport& thinkingSupport() const { return support_; }
    // A new support that is not `unverified` replaces a choice it does not offer by
    // automatic.
    void setThinkingSupport(TessalModelThinkingSupport support);
    // The connection being edited; none for the built-in engine.
    void setProfile(std::optional<ModelConnectionProfile> profile);
    // Called after every change of the draft (typed, chosen or replaced).
    std::function<void()> draftChanged;

    QString contextTokens() const { return QString::fromStdString(draft_.budget.contextTokens); }
    QString maxOutputTokens() const { return QString::fromStdString(draft_.budget.maxOutputTokens); }
    QString temperature() const { return QString::fromStdString(draft_.sampling.temperature); }
    QString topP() const { return QString::fromStdString(draft_.sampling.topP); }
    void setContextTokens(const QString& text);
    void setMaxOutputTokens(const QString& text);
    void setTemperature(const QString& text);
    void setTopP(const QString& text);
    QStringList thinkingOptions() const;
    int thinkingIndex() const;
    QString contextPlaceholder() const;
    QString outputLimitText() const;
    bool showsRequestBudgetHint() const;
    bool showsSamplingAndThinking() const;

    // The picker's entry `index` becomes the draft's choice (on activation only).
    Q_INVOKABLE void chooseThinking(int index);
    // The interface language changed: the texts are read again.
    Q_INVOKABLE void languageChanged() { emit changed(); }

    // What the form shows as the automatic context, and the output limit, for a
    // connection: Claude's family limits, DeepSeek's published ones; none without.
    static std::optional<std::int64_t> automaticContextTokens(const std::optional<ModelConnectionProfile>& profile);
    static std::optional<std::int64_t> publishedOutputTokenLimit(const std::optional<ModelConnectionProfile>& profile);

signals:
    void changed();

private:
    std::vector<TessalModelThinkingChoice> choices() const;

    TessalModelSettingsDraft draft_;
    TessalModelThinkingSupport support_ = TessalModelThinkingSupport::unverified();
    std::optional<ModelConnectionProfile> profile_;
};

}  // namespace tessal
