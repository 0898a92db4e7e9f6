/*
 * Hides the font's compressed copies from this process and registers its TrueType file with Qt,
 * handing back the family name.
 */
#include "Tessal/Shell/TessalIconFont.h"

#include <QFontDatabase>
#include <QStringList>

#include "Platform/FontFiles.h"
#include "Platform/Immortal.h"

namespace tessal::icon_font {

void leaveOutCompressedCopies() {
    font_files::leaveOut({"*/MaterialIcons-Regular.woff", "*/MaterialIcons-Regular.woff2"});
}

QString load() {
    // Runs once, so a failed load is remembered too: later calls return the same empty string.
    static const auto& family = immortal([] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    });
    return family;
}

}  // namespace tessal::icon_font
