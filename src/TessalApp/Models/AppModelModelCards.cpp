// What the model manager's catalogue cards and download rows show: each card's facts,
// badge, sizes and the one action that fits its state, and a transfer's status line,
// percentage and byte counts. Plain tables for the views; the buttons call the
// application model's download and selection operations.

#include <QLocale>
#include <cmath>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/ByteCountFormat.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

namespace {

// Looks the key up in the interface texts; the fallback carries the English wording. cardFormat
// does the same for texts with one inserted value.
QString cardText(std::string_view key, std::string_view fallback) {
    return QString::fromStdString(TessalAppText::string(key, fallback));
}

QString cardFormat(std::string_view key, std::string_view fallback, const std::string& value) {
    return QString::fromStdString(TessalAppText::bundle().format(key, fallback, {value}));
}

// 0 or 1 fraction digits in the interface language: 19 is "19", 2.5 is "2.5".
std::string gigabytes(double value, const std::string& language) {
    // Rounding comes before the digit test, so the test sees the number that will be shown: 4.96
    // becomes 5.0 and prints as "5", not "5.0", while 2.54 becomes 2.5 and keeps its digit.
    const double rounded = std::round(value * 10) / 10;
    const int digits = std::fmod(rounded, 1.0) == 0 ? 0 : 1;
    return QLocale(QString::fromStdString(language)).toString(rounded, 'f', digits).toStdString();
}

QString phaseText(const std::optional<ModelPullProgress>& progress) {
    if (!progress) return cardText("appSettingsPreparingDownload", "Preparing download…");
    // Two kinds of missing data are told apart: no progress record at all reads as preparing,
    // whereas a record without a phase is treated as finishingSetup and lands in the default
    // branch.
    switch (progress->phase.value_or(TessalModelPullPhase::finishingSetup)) {
        case TessalModelPullPhase::findingModelFiles:
            return cardText("appSettingsFindingModelFiles", "Finding model files…");
        case TessalModelPullPhase::downloadingModelFiles:
            return cardText("appSettingsDownloadingModelFiles", "Downloading model files…");
        case TessalModelPullPhase::checkingFiles:
        case TessalModelPullPhase::verifyingGGUF:
            return cardText("appSettingsCheckingFiles", "Checking downloaded files…");
        case TessalModelPullPhase::modelFilesReady:
            return cardText("appSettingsModelFilesReady", "Model files are ready");
        default:
            return cardText("appSettingsFinishingSetup", "Finishing local setup…");
    }
}

}  // namespace

QVariantList AppModel::catalogueCards() const { return catalogueCardsOf(modelRanking()); }

// Goes through the catalogue once and sorts each entry into one of two lists, keeping catalogue
// order within each. The ranking only supplies scores; it affects neither the order nor the state
// of a card.
QVariantList AppModel::catalogueCardsOf(const TessalModelRankingPresentation& ranking) const {
    const auto& selection = *modelSelection_;
    const auto& downloads = *modelDownloads_;
    const std::string language = interfaceLanguage();
    // Worked out once for all cards because it does not depend on the entry. One running transfer
    // therefore disables the download and resume buttons of every model that is not installed, not
    // just those of the model being fetched.
    const bool canDownload = selection.isConnected() && !downloads.hasActiveTransfer() && canManageModelSelection();
    QVariantList coding, helpers;
    for (const auto& entry : ModelCatalog::all()) {
        const auto installed = selection.installedModel(entry);
        // Selected implies installed, so a catalogue model that is missing from the engine is not
        // shown as selected.
        const bool selected = installed && selection.isSelectedModel(installed->name);
        const bool helper = entry.role() == ModelRole::helper;
        // Helpers are left out here, so they get the chat helper badge below and not the manual
        // one.
        const bool manualOnly = !helper && !entry.isAutomaticCodingCandidate();
        const bool downloading = downloads.hasActiveTransfer() && downloads.activeTag().toStdString() == entry.tag();
        const bool paused = downloads.pausedTags().contains(entry.tag());

        QString badge, badgeKind;
        // The first match wins: a recommended model that is also selected shows "Selected", and a
        // helper that is selected loses its helper badge. A coding model that fits no case keeps
        // both strings empty.
        if (selected) {
            badge = cardText("appSettingsSelected", "Selected");
            badgeKind = "accent";
        } else if (manualOnly) {
            badge = cardText("appSettingsManualOnly", "Manual only");
            badgeKind = "warning";
        } else if (entry.tag() == ModelCatalog::recommendedCodingTag) {
            badge = cardText("appSettingsRecommended", "Recommended to try");
            badgeKind = "accent";
        } else if (helper) {
            badge = cardText("appSettingsChatHelper", "Chat helper");
            badgeKind = "muted";
        }
        QString state;
        bool enabled = false;
        // A running transfer is tested before installation, so an installed model that is being
        // fetched again shows as downloading. The paused state appears only for models that are
        // not installed. Cards that are downloading or in use stay disabled, because enabled
        // starts as false.
        if (downloading) {
            state = "downloading";
        } else if (installed && selected) {
            state = "inUse";
        } else if (installed) {
            state = "use";
            enabled = canManageModelSelection();
        } else {
            state = paused ? "paused" : "download";
            enabled = canDownload;
        }
        // An installed model shows its real size in bytes; any other shows the catalogue's figure
        // in gigabytes, marked with "~" as an estimate.
        const QString sizeText =
            installed
                ? cardFormat("appSettingsOnDisk", "%@ on disk",
                             locale::formatByteCount(installed->size, locale::ByteCountStyle::file, language))
                : cardFormat("appSettingsDownloadSize", "~%@ GB download", gigabytes(entry.downloadSizeGB(), language));
        // Name falls back to the catalogue tag and so is filled for every card, while
        // installedName stays empty until the model is installed. The context is given in units of
        // 1024 tokens: 32768 reads as 32K.
        QVariantMap card{
            {"tag", QString::fromStdString(entry.tag())},
            {"title", QString::fromStdString(entry.displayName())},
            {"summary", QString::fromStdString(TessalModelDescription::summary(entry))},
            {"memoryNote", QString::fromStdString(TessalModelDescription::memoryNote(entry))},
            {"badge", badge},
            {"badgeKind", badgeKind},
            {"sizeText", sizeText},
            {"contextText",
             QString::fromStdString(TessalAppText::bundle().format(
                 "appSettingsSuggestedContext", "%dK suggested context", {entry.recommendedContextTokens() / 1024}))},
            {"name", QString::fromStdString(installed ? installed->name : entry.tag())},
            {"installedName", installed ? QString::fromStdString(installed->name) : QString()},
            {"state", state},
            {"enabled", enabled},
            {"forChat", helper},
            {"manualOnly", manualOnly},
            {"selected", selected},
            {"sizeSymbol", installed ? QStringLiteral("internaldrive") : QStringLiteral("arrow.down.circle")},
        };
        // Quantization and score are left out of the map when unknown, not stored as empty values,
        // so a view has to allow for the missing keys.
        if (installed && installed->quantization)
            card["quantization"] = QString::fromStdString(*installed->quantization);
        if (installed)
            if (const auto score = ranking.score(installed->name)) card["score"] = *score;
        (helper ? helpers : coding).append(card);
    }
    // Coding models come before helpers, whatever their order in the catalogue.
    return coding + helpers;
}

// The status line, hasFraction and fraction are present for any tag, even one without a progress
// record, which gives the preparing text and a fraction of 0. Note that isImport describes the
// active transfer and not the tag passed in.
QVariantMap AppModel::downloadProgressOf(const QString& tag) const {
    const auto& downloads = *modelDownloads_;
    const auto found = downloads.progressByTag().find(tag.toStdString());
    const std::optional<ModelPullProgress> progress =
        found == downloads.progressByTag().end() ? std::nullopt : std::optional(found->second);
    const auto fraction = progress ? progress->fraction() : std::nullopt;
    const std::string language = interfaceLanguage();
    QVariantMap map{{"status", phaseText(progress)},
                    {"hasFraction", fraction.has_value()},
                    {"fraction", fraction.value_or(0.0)},
                    {"isImport", downloads.activeIsImport()}};
    // The percentage and byte texts exist only with a known fraction, so views check hasFraction
    // first. Completed and total are dereferenced without a test of their own: this relies on
    // fraction() having a value only when both counts are set.
    if (fraction) {
        const QLocale locale(QString::fromStdString(language));
        const QString number = locale.toString(static_cast<int>(std::round(*fraction * 100)));
        // Turkish writes the sign before the number. A fraction of 0.456 rounds to 46 and gives
        // "%46" in Turkish and "46%" otherwise.
        map["percentText"] = language == "tr" ? QStringLiteral("%") + number : number + QStringLiteral("%");
        map["bytesText"] = QString::fromStdString(TessalAppText::bundle().format(
            "appSettingsDownloadProgress", "%@ of %@",
            {locale::formatByteCount(*progress->completed, locale::ByteCountStyle::file, language),
             locale::formatByteCount(*progress->total, locale::ByteCountStyle::file, language)}));
    }
    return map;
}

QString AppModel::freeStorageText() const {
    const auto bytes = modelDownloads_->availableStorageBytes();
    // An unknown capacity gives an empty string; a known capacity of zero bytes still gives a
    // text.
    if (!bytes) return {};
    return QString::fromStdString(TessalAppText::bundle().format(
        "appSettingsFreeStorage", "%@ free",
        {locale::formatByteCount(*bytes, locale::ByteCountStyle::file, interfaceLanguage())}));
}

}  // namespace tessal
