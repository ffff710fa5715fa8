#pragma once
// tourbuch-db dump: the database as a folder of CSV files and pictures.

#include <QString>
#include <QStringList>

namespace transfer {

struct DumpResult {
    int addresses = 0;
    int pictures = 0;
    // What the CSV files cannot hold or import would refuse.
    QStringList warnings;
};

// Writes the CSV files of the database in `directory` into `csvDirectory`
// (made when missing). Refuses to overwrite any of them; a failure removes
// what it wrote. Throws data::DatabaseError.
DumpResult dumpDatabase(const QString &directory, const QString &csvDirectory);

// "png" or "jpg" for the picture's bytes, empty for anything else.
QString pictureExtension(const QByteArray &bytes);

} // namespace transfer
