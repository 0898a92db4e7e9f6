/*
 * Reads a named colour from the theme's asset catalogue and turns its JSON into a QColor. `load`
 * checks the name, the file, the JSON structure and the colour values in that order, and throws at
 * the first failure. `color` wraps it for callers that need some colour in any case: it logs the
 * failure and gives the fallback.
 */
#include "TessalApp/Support/TessalColorAssets.h"

#include <QFile>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"
#include "Platform/Immortal.h"
#include "Platform/Json.h"
#include "Platform/Log.h"

namespace tessal {
namespace {

using Kind = TessalColorAssetError::Kind;

const char* describe(Kind kind) {
    switch (kind) {
        case Kind::invalidName:
            return "invalidName";
        case Kind::missingAsset:
            return "missingAsset";
        case Kind::invalidComponents:
            return "invalidComponents";
    }
    return "invalidComponents";
}

// The whole text as a finite number from 0 to 1; anything else is no component.
double component(const std::string& text) {
    // "0.5" passes; "1.2" is out of range, and "0.5x" leaves a rest unread. std::from_chars
    // ignores the locale, so the decimal sign is a point in each language. It also reads "nan" and
    // "inf", hence the test for a finite value.
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest != end || !std::isfinite(value) || value < 0 || value > 1)
        throw TessalColorAssetError(Kind::invalidComponents);
    return value;
}

}  // namespace

// The kind's name becomes the error's message, which is what `color` writes to the log.
TessalColorAssetError::TessalColorAssetError(Kind kind) : Error(describe(kind)), kind_(kind) {}

namespace TessalColorAssets {

QColor fallbackColor() { return QColor(255, 103, 100); }

QColor load(const QString& name, const QString& bundleRoot) {
    static const auto& validName = immortal<QRegularExpression>(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    // The name becomes part of the file path below, so one with a slash or a dot, such as "a/b",
    // is refused before the disk is touched.
    if (!validName.match(name).hasMatch()) throw TessalColorAssetError(Kind::invalidName);
    QString root = bundleRoot;
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    QFile file(root + QStringLiteral("Theme.xcassets/") + name + QStringLiteral(".colorset/Contents.json"));
    // An absent file is told apart from one that exists but cannot be opened, which gives a
    // FileError instead.
    if (!file.exists()) throw TessalColorAssetError(Kind::missingAsset);
    if (!file.open(QIODevice::ReadOnly)) throw FileError(FileError::Kind::io, file.errorString().toStdString());
    const QByteArray bytes = file.readAll();

    const Json document = json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const Json& colors = json::requireArray(json::requiredValue(document, "colors"), "colors");
    // Every variant decodes before the shape is judged, as a decoder would.
    struct Variant {
        std::string idiom;
        bool hasAppearances = false;
        std::string colorSpace;
        std::string components[4];
    };
    std::vector<Variant> variants;
    // A malformed second variant therefore fails with its own JSON error, before the count of
    // variants is looked at. `path` names the place in such errors, for example "colors[1].color".
    for (std::size_t index = 0; index < colors.size(); ++index) {
        const std::string path = "colors[" + std::to_string(index) + "]";
        const Json& entry = json::requireObject(colors[index], path);
        Variant variant;
        variant.idiom = json::requiredString(entry, "idiom", path);
        if (const Json* appearances = json::optionalValue(entry, "appearances")) {
            const Json& list = json::requireArray(*appearances, path + ".appearances");
            for (std::size_t a = 0; a < list.size(); ++a) {
                const std::string at = path + ".appearances[" + std::to_string(a) + "]";
                // Both strings are only required to be there; their values are not kept.
                json::requiredString(json::requireObject(list[a], at), "appearance", at);
                json::requiredString(list[a], "value", at);
            }
            // An empty list counts as no appearances, the same as a missing one.
            variant.hasAppearances = !list.empty();
        }
        const Json& color = json::requireObject(json::requiredValue(entry, "color", path), path + ".color");
        variant.colorSpace = json::requiredString(color, "color-space", path + ".color");
        const Json& parts =
            json::requireObject(json::requiredValue(color, "components", path + ".color"), path + ".color.components");
        // This order fixes the indices 0 to 3 that are read back below as red, green, blue and
        // alpha.
        const char* keys[] = {"red", "green", "blue", "alpha"};
        for (int i = 0; i < 4; ++i)
            variant.components[i] = json::requiredString(parts, keys[i], path + ".color.components");
        variants.push_back(std::move(variant));
    }
    // Exactly one universal sRGB variant without appearances is accepted. The size test comes
    // first, so an empty "colors" array is refused before variants[0] is read.
    if (variants.size() != 1 || variants[0].idiom != "universal" || variants[0].hasAppearances ||
        variants[0].colorSpace != "srgb")
        throw TessalColorAssetError(Kind::invalidComponents);
    const auto& parts = variants[0].components;
    // Each value is checked to lie from 0 to 1 here, the range that QColor::fromRgbF takes.
    const double red = component(parts[0]), green = component(parts[1]), blue = component(parts[2]),
                 alpha = component(parts[3]);
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

// Any std::exception from `load` ends here, be it a bad name, a missing file or broken JSON, so
// one faulty asset costs its colour and a log entry only.
QColor color(const QString& name, const QString& bundleRoot) {
    try {
        return load(name, bundleRoot);
    } catch (const std::exception& error) {
        log::error("Color resources",
                   "Could not load color asset " + name.toStdString() + ": " + std::string(error.what()));
        return fallbackColor();
    }
}

}  // namespace TessalColorAssets
}  // namespace tessal
