// The bytes of a picture drawn by a benchmark, encoded as a PNG file holds them.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <string>

namespace tessal::bench {

inline std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace tessal::bench
