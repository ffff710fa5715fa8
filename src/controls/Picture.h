#pragma once
// Pictures stored in the tables are input from outside: they are decoded
// within a size limit, and one that cannot be decoded counts as missing.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace controls {

// Largest picture decoded, in pixels per side.
inline constexpr int MaxPictureSide = 8000;

// The decoded picture, or a null image with a German description of what is
// wrong in `problem` (when given).
QImage decodePicture(const QByteArray &bytes, QString *problem = nullptr);

} // namespace controls
