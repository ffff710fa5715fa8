// tourbuch-db import of a full directory from CSV into a new folder, beside
// the least a developer would write: split adressen.csv and insert its rows
// into a fresh ADRE with one prepared INSERT in one transaction.

#include "Figures.h"
#include "Sql.h"

#include "transfer/Dump.h"
#include "transfer/Import.h"

#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace bench {

namespace {

// Splits the file into rows of fields: quotes, doubled quotes and line
// breaks in quoted fields, and nothing else.
std::vector<QStringList> splitPlainly(const QString &text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // A leading byte-order mark U+FEFF is skipped so it does not end up in the first field.
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one quote, so "a""b" becomes a"b.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    // A closing quote only leaves quoted mode; any text after it still joins the
                    // same field.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote anywhere in an unquoted field starts quoting, not only at the field's start.
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // A last row without a line break is still kept, while a trailing line break adds no empty
    // row.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

int peerImport(const QString &csvFile, const QString &tableFile)
{
    QFile input(csvFile);
    if (!input.open(QIODevice::ReadOnly))
        throw SqlError("cannot read adressen.csv");
    const std::vector<QStringList> rows = splitPlainly(QString::fromUtf8(input.readAll()));

    sqlite3 *handle = nullptr;
    // The raw handle is needed for the prepared INSERT below and is closed explicitly with
    // sqlite3_close_v2 after COMMIT.
    sqlite3_open_v2(QFile::encodeName(tableFile).constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    SqlDatabase db = SqlDatabase::borrow(handle);
    // The fresh ADRE table is created from the program's own table definition, so both sides write
    // the same schema.
    for (const QString &sql : data::createStatements(*data::findTableDef(QStringLiteral("ADRE"))))
        db.exec(sql);
    // All inserts run in one transaction; without it SQLite would commit each row on its own.
    db.exec(QStringLiteral("BEGIN"));
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO ADRE (ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_ZUS1, ADRE_STR, ADRE_LAND, ADRE_PLZ, "
                       "ADRE_ORT, ADRE_TEL1, ADRE_FAX, ADRE_TYP, ADRE_SEL, ADRE_MEMO, STUD_ID, BAND_ID, LABE_ID) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, 0, 0, 0)",
                       -1, &insert, nullptr);
    int count = 0;
    // Row 0 is the header. Rows with fewer than 17 fields are skipped. Field 0 goes to ADRE_REF,
    // fields 1 to 8 to ADRE_NAME through ADRE_FAX, and field 16 to ADRE_MEMO; ADRE_ID is the
    // running count from 0.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        if (row.size() < 17)
            continue;
        sqlite3_bind_int(insert, 1, count);
        sqlite3_bind_int(insert, 2, row[0].toInt());
        for (int column = 1; column <= 8; ++column) {
            const QByteArray utf8 = row[column].toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed at the end of
            // each loop pass.
            sqlite3_bind_text(insert, column + 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        const QByteArray memo = row[16].toUtf8();
        sqlite3_bind_text(insert, 11, memo.constData(), int(memo.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw SqlError(sqlite3_errmsg(handle));
        // Reset lets the same statement run again; each pass rebinds every parameter before
        // stepping.
        sqlite3_reset(insert);
        ++count;
    }
    sqlite3_finalize(insert);
    db.exec(QStringLiteral("COMMIT"));
    sqlite3_close_v2(handle);
    // The count of inserted rows is what importFigure compares with the number of addresses.
    return count;
}

qint64 addressCount(const QString &directory)
{
    SqlDatabase db(QDir(directory).filePath(QStringLiteral("ADRE.FFD")));
    return db.queryInt(QStringLiteral("SELECT count(*) FROM ADRE"));
}

} // namespace

std::vector<Row> importFigure(const Context &context)
{
    // The temporary directory and everything imported into it are removed when work goes out of
    // scope.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tourbuch-bench-import-XXXXXX"));
    const QString csv = work.filePath(QStringLiteral("csv"));
    // The dump runs once and untimed; both sides import from this same CSV directory in every
    // round.
    transfer::dumpDatabase(context.programDir, csv);
    const QString oursDir = work.filePath(QStringLiteral("ours"));
    const QString peerDir = work.filePath(QStringLiteral("peer"));

    int peerRows = 0;
    transfer::ImportSummary summary;
    // Each side's prepare removes the previous round's output, so every timed import writes into
    // an empty place. The peer also recreates its directory because peerImport only creates the
    // file.
    const PairTimes times = timePair(
        context.rounds, [&] { QDir(oursDir).removeRecursively(); },
        [&] {
            transfer::ImportOptions options;
            options.csvDirectory = csv;
            options.directory = oursDir;
            summary = transfer::importDatabase(options);
        },
        [&] {
            QDir(peerDir).removeRecursively();
            QDir().mkpath(peerDir);
        },
        [&] {
            peerRows = peerImport(QDir(csv).filePath(QStringLiteral("adressen.csv")),
                                  QDir(peerDir).filePath(QStringLiteral("ADRE.FFD")));
        });

    Row row = ratioRow(QStringLiteral("import"), QStringLiteral("ms"), times, 1.5);
    const qint64 ours = addressCount(oursDir);
    // Ours must agree twice: the rows actually in the new ADRE.FFD, and the count the import
    // reports.
    if (ours != context.addresses || summary.addresses != context.addresses)
        row.failures << QStringLiteral("ours imported %1 of %2 addresses").arg(ours).arg(context.addresses);
    if (peerRows != context.addresses)
        row.failures << QStringLiteral("the peer inserted %1 of %2 rows").arg(peerRows).arg(context.addresses);
    return {row};
}

} // namespace bench
