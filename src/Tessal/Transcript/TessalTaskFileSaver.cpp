#include "Tessal/Transcript/TessalTaskFileSaver.h"

#include <QSaveFile>

#include "TessalApp/Core/TessalAppText.h"

namespace tessal {

QString TessalTaskFileSaver::save(const QUrl& destination, const QString& content) const
{
    if (!destination.isLocalFile())
        return QString::fromStdString(TessalAppText::string("taskSaveLocalOnly", "Choose a folder on this computer to save the file."));
    QSaveFile file(destination.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

}  // namespace tessal
