#pragma once
// Workbooks (.xlsx) as named sheets of text rows. Every cell is text: what is
// written comes back character for character, whatever it looks like (a
// postal code with a leading zero, "=1+1", "+49 30"), also after a
// spreadsheet program saved the file. Progress goes to the watcher of
// progress::report; a stop arrives as progress::Cancelled and leaves no file
// behind.

#include "common/AppError.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace workbook {

struct Sheet {
    QString name;
    QList<QStringList> rows; // rows[0] is the header
};

// Anything wrong with a workbook or with writing one; the message is German.
class Error : public AppError {
public:
    using AppError::AppError;
};

// The most characters (UTF-16 units) a cell of a workbook holds.
inline constexpr qsizetype maxCellLength = 32767;
// The most rows and columns of a sheet.
inline constexpr qsizetype maxRows = 1048576;
inline constexpr qsizetype maxColumns = 16384;

// Writes the sheets, in their order, to `path` through a temporary file
// beside it: the same sheets always give the same bytes. Throws Error for a
// cell longer than maxCellLength, an unusable sheet name or a failed write.
void write(const QString &path, const QList<Sheet> &sheets);

struct ReadLimits {
    // The most bytes read out of the archive, all parts together: a small
    // file that unpacks to gigabytes is refused instead of filling memory.
    qint64 maxUnpackedBytes = qint64(1) << 30;
    // The most cells of all sheets together, empty ones between others
    // included (a full directory has about 1.1 million).
    qint64 maxCells = qint64(1) << 24;
};

// The sheets of the workbook at `path` in the order the workbook shows them.
// Numbers a spreadsheet program stored for a typed value come back as the
// text the user typed (1067, not 1067.0). Missing cells are empty; every row
// has the width of the widest row; empty rows at the end are dropped.
QList<Sheet> read(const QString &path, const ReadLimits &limits = {});

// "A1", "AB12": the name a spreadsheet gives the cell (both from 0).
QString cellName(qsizetype row, qsizetype column);

} // namespace workbook
