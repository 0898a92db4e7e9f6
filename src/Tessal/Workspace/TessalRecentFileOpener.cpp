/*
 * Decides whether a file may go to the desktop and hands it over if so. open() turns the URL into
 * a local path, has verdict() examine the file, and calls the function held by desktopOpener()
 * only for Verdict::open. Every other outcome returns a map with a text key and its English
 * fallback, and an empty map means success.
 */
#include "Tessal/Workspace/TessalRecentFileOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include "Platform/Immortal.h"

namespace tessal {
namespace {

// inherits() matches the type itself and those derived from it, so a more specific script type is
// caught through its listed parent.
bool runsAsProgram(const QMimeType& type) {
    static const char* const kinds[] = {"application/x-desktop",
                                        "application/x-executable",
                                        "application/x-sharedlib",
                                        "application/x-pie-executable",
                                        "application/x-shellscript",
                                        "application/x-ms-dos-executable",
                                        "application/x-msdownload",
                                        "application/x-perl",
                                        "application/x-ruby",
                                        "text/x-python",
                                        "text/x-python3",
                                        "application/x-python-code",
                                        "application/x-csh",
                                        "application/javascript",
                                        "application/x-java-archive",
                                        "application/vnd.appimage",
                                        "application/x-sh"};
    for (const char* kind : kinds)
        if (type.inherits(QLatin1String(kind))) return true;
    return false;
}

}  // namespace

TessalRecentFileOpener::Verdict TessalRecentFileOpener::verdict(const QString& path) {
    const QFileInfo info(path);
    // Asked before isFile(), which is also false for a missing file. Otherwise a deleted file
    // would be reported as refused. A link whose target is gone counts as missing too.
    if (!info.exists()) return Verdict::missing;
    // Folders and devices end here.
    if (!info.isFile()) return Verdict::refused;
    constexpr auto execute = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser;
    // One execute bit is enough, whoever it belongs to: a text file with mode 0744 is refused.
    if (info.permissions() & execute) return Verdict::refused;
    // By content first, so that a script named "notes.txt" is still a script.
    QMimeDatabase types;
    // Either match refuses the file. The name counts as well because content may reveal nothing:
    // an empty "run.sh" has no text to recognise, but its extension marks it as a shell script.
    if (runsAsProgram(types.mimeTypeForFile(info, QMimeDatabase::MatchContent)) ||
        runsAsProgram(types.mimeTypeForFile(info, QMimeDatabase::MatchExtension)))
        return Verdict::refused;
    return Verdict::open;
}

QVariantMap TessalRecentFileOpener::open(const QString& fileURL) const {
    const QUrl url(fileURL);
    // A URL without the file scheme, such as a web address or a bare path, gives an empty path and
    // is refused below.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const auto failure = [](const char* key, const char* fallback) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("fallback"), QString::fromUtf8(fallback)}};
    };
    const auto refused = [&] { return failure("toolsOpenFailed", "Could not open this item."); };
    if (path.isEmpty()) return refused();
    // The file is examined on every call, so a file that has changed since an earlier open gets a
    // new verdict.
    switch (verdict(path)) {
        case Verdict::missing:
            return failure("toolsMissingRecentFile", "This file is no longer available.");
        case Verdict::refused:
            return refused();
        case Verdict::open:
            break;
    }
    // The URL is built again from the examined path, not passed on as received. If the opener
    // returns false, the caller gets the same sentence as for a refused file.
    return desktopOpener()(QUrl::fromLocalFile(path).toString()) ? QVariantMap() : refused();
}

// Returns a reference to the one function shared by all callers. Assigning to it replaces the
// opener for every later open(), until it is assigned again.
std::function<bool(const QString&)>& TessalRecentFileOpener::desktopOpener() {
    static auto& opener = immortal<std::function<bool(const QString&)>>(
        [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); });
    return opener;
}

}  // namespace tessal
