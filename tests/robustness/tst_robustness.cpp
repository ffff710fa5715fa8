// The program and tourbuch-db run as the user runs them, on program
// directories prepared to fail: held by another process, damaged, read-only,
// full. Each row expects the German message, the exit status and the table
// files unchanged. Under a sanitizer build the same rows run the sanitized
// programs; a report on standard error fails the row.

#include "SmallFilesystem.h"
#include "data/DirectoryLock.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The twelve table files of a program directory, by base name. tableHashes, dump and
// leaveInterruptedWrite walk this list, so a file not named here is neither compared nor copied.
const QStringList tableNames = {"ADRE", "ATYP", "RAUM", "STIL", "LOKA", "ADRA",
                                "ADST", "ADLO", "NOTE", "STUD", "BAND", "LABE"};

QString toolsDir()
{
    // Empty when the variable is unset; the tool path then becomes "/tourbuch-db", and
    // initTestCase fails the run.
    return qEnvironmentVariable("TOURBUCH_TOOLS_DIR");
}

// How long a program that starts well is watched before it is stopped.
int watchMilliseconds()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TOURBUCH_WATCH_MS", &ok);
    // Unset, unparsable, zero or negative values fall back to 2500 ms.
    return ok && ms > 0 ? ms : 2500;
}

// Processor time a process has used, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name in parentheses; utime and stime are 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // -1 when the file cannot be read or has too few fields.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Outcome of one watched run. A process that never starts leaves every field at its default: not
// finished, not busy, exit code -1.
struct Run {
    bool busy = false;     // still computing at the end of the watch: hung
    bool finished = false; // ended on its own within the watch time
    // Set only for a process that ended on its own by a crash. A process killed by the watch is
    // never counted as crashed.
    bool crashed = false;
    int exitCode = -1;
    QString err;
    QString out;
};

// Returns the whole standard error when it carries any of the four marks a sanitizer prints,
// otherwise an empty string. Callers can thus both test the result and print it.
QString sanitizerReport(const QString &err)
{
    for (const char *mark : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer"})
        if (err.contains(QLatin1String(mark)))
            return err;
    return QString();
}

Run runProcess(const QString &program, const QStringList &arguments, const QString &workingDir, int watchMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the GUI program start and run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    Run run;
    // A program that cannot be started within 10 seconds yields the default Run.
    if (!process.waitForStarted(10000))
        return run;
    // Waits up to watchMs for an end of its own. A program still running then is sampled over one
    // more second and killed.
    run.finished = process.waitForFinished(watchMs);
    if (!run.finished) {
        // A program waiting for the user uses no processor time.
        const qint64 before = cpuTicks(process.processId());
        QTest::qWait(1000);
        // Busy means more than half a second of processor time within that second. At 100 ticks
        // per second, that is more than 50 ticks.
        run.busy = cpuTicks(process.processId()) - before > sysconf(_SC_CLK_TCK) / 2;
        process.kill();
        process.waitForFinished(10000);
    }
    // A killed process also reports CrashExit, so only a run that finished within the watch may
    // count as crashed.
    run.crashed = run.finished && process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

// Starts the program, lets it settle, does `meanwhile` and asks it to end
// as a logout would (SIGTERM).
Run runUntilTerminated(const QString &program, int watchMs, const std::function<void()> &meanwhile)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    Run run;
    // Returns the default, unfinished Run when the program could not start or ended before the
    // watch was over; callers then fail the row on run.finished.
    if (!process.waitForStarted(10000) || process.waitForFinished(watchMs))
        return run; // it must still run here
    meanwhile();
    // terminate() sends SIGTERM. Up to a minute is allowed for an orderly shutdown before the
    // process is killed.
    process.terminate();
    run.finished = process.waitForFinished(60000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The tool runs from the temporary directory. Its default watch of two minutes means only a tool
// still working after that counts as unfinished.
Run runTool(const QStringList &arguments, int watchMs = 120000)
{
    return runProcess(toolsDir() + QStringLiteral("/tourbuch-db"), arguments, QDir::tempPath(), watchMs);
}

// The bytes of every table file, by name: what must not change.
QMap<QString, QByteArray> tableHashes(const QString &dir)
{
    // Maps each table to the SHA-1 of its file. A file that cannot be opened has no entry, so a
    // file removed or added also changes the result.
    QMap<QString, QByteArray> hashes;
    for (const QString &table : tableNames) {
        QFile file(QDir(dir).filePath(table + QStringLiteral(".FFD")));
        if (file.open(QIODevice::ReadOnly))
            hashes.insert(table, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return hashes;
}

// Runs the statements in order on one table file and stops at the first failure, printing the
// statement and SQLite's message. Also false when the file cannot be opened for writing.
bool sql(const QString &dir, const QString &table, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".FFD")));
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    for (const QString &statement : statements)
        if (ok && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(statement), sqlite3_errmsg(db));
            ok = false;
        }
    sqlite3_close(db);
    return ok;
}

// Page numbers of an index's or table's b-tree pages of one kind.
QList<int> pagesOf(const QString &dir, const QString &table, const QString &name, const QString &pageType)
{
    // Reads SQLite's dbstat virtual table. If the query cannot be prepared the list stays empty,
    // and damage() then returns false.
    QList<int> pages;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".FFD")));
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY pageno", -1, &stmt,
                           nullptr)
        == SQLITE_OK) {
        // SQLITE_TRANSIENT makes SQLite copy the text. The QByteArray from toUtf8() is destroyed
        // at the end of this statement, before sqlite3_step runs.
        sqlite3_bind_text(stmt, 1, name.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, pageType.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            pages << sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return pages;
}

// Overwrites bytes of a file at an offset.
bool patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    // False if the file cannot be opened, the seek fails or fewer bytes are written than given.
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// Every row of every table as text, blobs as hashes: what a rollback must
// bring back.
QString dump(const QString &dir)
{
    // Each row becomes the table name followed by one "|hash" per column, in rowid order. A table
    // file that cannot be opened contributes nothing.
    QString text;
    for (const QString &table : tableNames) {
        sqlite3 *db = nullptr;
        const QByteArray path = QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".FFD")));
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            continue;
        }
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table).toUtf8().constData(), -1,
                           &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            text += table;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Every column is read as bytes, so integers and reals hash as their text form and
                // the comparison needs no handling per type.
                const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                       sqlite3_column_bytes(stmt, c));
                text += QLatin1Char('|')
                        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
            }
            text += QLatin1Char('\n');
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    return text;
}

// The state a write interrupted half-way leaves: ADRE.FFD partly written and
// its journal beside it. `from` stays as it was.
bool leaveInterruptedWrite(const QString &from, const QString &to)
{
    // Copies every table except ADRE unchanged into `to`.
    for (const QString &table : tableNames)
        if (table != QLatin1String("ADRE")
            && !QFile::copy(QDir(from).filePath(table + QStringLiteral(".FFD")),
                            QDir(to).filePath(table + QStringLiteral(".FFD"))))
            return false;
    sqlite3 *db = nullptr;
    const QString path = QDir(from).filePath(QStringLiteral("ADRE.FFD"));
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A small cache spills changed pages into the file before the commit.
    bool ok = sqlite3_exec(db,
                           "PRAGMA cache_size = 2; BEGIN; UPDATE ADRE SET ADRE_NAME = ADRE_NAME || 'x', "
                           "ADRE_MEMO = ADRE_MEMO || ADRE_MEMO",
                           nullptr, nullptr, nullptr)
              == SQLITE_OK;
    // Both copies are taken while the transaction is still open. They hold ADRE.FFD with the
    // spilled changes and the journal with the pages from before them. A missing or empty journal
    // makes the whole step fail.
    ok = ok && QFileInfo(path + QStringLiteral("-journal")).size() > 0
         && QFile::copy(path, QDir(to).filePath(QStringLiteral("ADRE.FFD")))
         && QFile::copy(path + QStringLiteral("-journal"), QDir(to).filePath(QStringLiteral("ADRE.FFD-journal")));
    // The rollback afterwards leaves `from` with its old rows, which is what dump of the original
    // is compared with.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// The lock file of a program that died: its process no longer runs.
bool leftOverLock(const QString &dir)
{
    // Writes the lock file by hand: a process number, "Tourbuch" and this machine's host name, one
    // per line.
    QFile file(QDir(dir).filePath(data::DirectoryLock::fileName()));
    return file.open(QIODevice::WriteOnly)
           && file.write("2147483000\nTourbuch\n" + QSysInfo::machineHostName().toUtf8() + "\n") > 0;
}

// Damage of a table file as two changed bytes or stale pages.
enum class Damage { IndexKey, IndexCellCount, StaleSelectionIndex };
// Kinds of picture data that badPicture() builds for STUD_BILD1.
enum class BadPicture { TruncatedPng, HugePng, HugeJpeg, Garbage };

// Damages ADRE.FFD in place in the way kind names. Returns false when the pages are not found or a
// step fails. Offsets assume 4096-byte pages.
bool damage(const QString &dir, Damage kind)
{
    const QString path = QDir(dir).filePath(QStringLiteral("ADRE.FFD"));
    constexpr int pageSize = 4096;
    switch (kind) {
    case Damage::IndexKey:
    case Damage::IndexCellCount: {
        const QList<int> pages = pagesOf(dir, QStringLiteral("ADRE"), QStringLiteral("AD_ID"), QStringLiteral("leaf"));
        if (pages.isEmpty())
            return false;
        // Byte offset of the first AD_ID leaf page. Page numbers start at 1, so page 3 begins at
        // 8192.
        const qint64 page = qint64(pages.first() - 1) * pageSize;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Reads up to the end of the page's first 12 bytes and keeps only those 12, the b-tree
        // page header.
        const QByteArray header = file.read(page + 12).mid(int(page));
        file.close();
        // Bytes 3 and 4 of a b-tree page header hold its cell count, big-endian.
        const int cells = (uchar(header[3]) << 8) | uchar(header[4]);
        if (kind == Damage::IndexCellCount) {
            // For example, a leaf with 180 cells gets the count 80, written as the bytes 0x00 and
            // 0x50.
            const int fewer = cells - 100;
            QByteArray count;
            count.append(char(fewer >> 8)).append(char(fewer & 0xff));
            return patch(path, page + 3, count);
        }
        // The key of the first cell: the address is no longer where its ID says.
        QFile again(path);
        again.open(QIODevice::ReadOnly);
        // A leaf page header is 8 bytes long, so the cell pointer array starts at offset 8. Its
        // first entry is the offset of the first cell within the page.
        again.seek(page + 8);
        const QByteArray pointer = again.read(2);
        const int cell = (uchar(pointer[0]) << 8) | uchar(pointer[1]);
        // The cell offset counts from the page start, so it is added to page; the two bytes are
        // written two bytes into that cell.
        return patch(path, page + cell + 2, QByteArray("\x09\x09", 2));
    }
    case Damage::StaleSelectionIndex: {
        // The index pages of before a change, the table pages of after it:
        // what a copy taken without its journal after a crash holds.
        const QList<int> pages = pagesOf(dir, QStringLiteral("ADRE"), QStringLiteral("AD_SEL"), QStringLiteral("leaf"))
                                 + pagesOf(dir, QStringLiteral("ADRE"), QStringLiteral("AD_SEL"),
                                           QStringLiteral("internal"));
        QFile file(path);
        if (pages.isEmpty() || !file.open(QIODevice::ReadOnly))
            return false;
        // The whole file before the change, so that the old index pages can be copied back from
        // it.
        const QByteArray old = file.readAll();
        file.close();
        // Replaces ADRE_SEL by 1 - ADRE_SEL for IDs below 100, which changes both the AD_SEL
        // entries and the table rows.
        if (!sql(dir, QStringLiteral("ADRE"),
                 {QStringLiteral("UPDATE ADRE SET ADRE_SEL = 1 - ADRE_SEL WHERE ADRE_ID < 100")}))
            return false;
        // The update must leave AD_SEL on the same pages; otherwise the old pages copied back
        // would not form the index of before, and the function returns false.
        if (pagesOf(dir, QStringLiteral("ADRE"), QStringLiteral("AD_SEL"), QStringLiteral("leaf"))
                + pagesOf(dir, QStringLiteral("ADRE"), QStringLiteral("AD_SEL"), QStringLiteral("internal"))
            != pages)
            return false;
        // Writes back each index page's old 4096 bytes and leaves the table pages as the update
        // made them.
        for (int page : pages)
            if (!patch(path, qint64(page - 1) * pageSize, old.mid(qsizetype(page - 1) * pageSize, pageSize)))
                return false;
        return true;
    }
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace
// Registered with Qt's meta-type system at global scope, as the macro needs. This lets the _data
// rows hold these enums as columns.
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(BadPicture)
namespace {

// CRC-32 of PNG chunks.
quint32 crc32(const QByteArray &bytes)
{
    // Bitwise reflected CRC-32 as PNG uses it. `0u - (crc & 1u)` is all ones when the low bit is
    // set and zero otherwise, so the polynomial is XORed in only then.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Four bytes, most significant first; 60000 becomes 00 00 EA 60.
QByteArray bigEndian(quint32 value)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
    return out;
}

QByteArray badPicture(BadPicture kind)
{
    // Fills a 300 x 200 image with a varied pattern, so the encoded file has real image data to
    // cut or change.
    QImage image(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * x + y) % 256, (x ^ y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, kind == BadPicture::HugeJpeg ? "JPG" : "PNG");
    switch (kind) {
    case BadPicture::TruncatedPng:
        // Keeps the first two thirds of the encoded bytes, which cuts the image data short.
        return bytes.left(bytes.size() * 2 / 3);
    case BadPicture::HugePng: {
        // IHDR: length, type, width, height, ... and its CRC, made right.
        QByteArray ihdr = bytes.mid(12, 17);
        ihdr.replace(4, 8, bigEndian(60000) + bigEndian(60000));
        // Reassembled from the signature and the length, the changed chunk, a CRC computed anew
        // over type and data, and everything after the old CRC. That old CRC ends at offset 33 (8
        // + 4 + 4 + 13 + 4).
        return bytes.left(12) + ihdr + bigEndian(crc32(ihdr)) + bytes.mid(33);
    }
    case BadPicture::HugeJpeg: {
        // Finds the baseline start-of-frame marker. Two length bytes and one precision byte follow
        // it, so offset 5 holds the height and offset 7 the width, two bytes each.
        const qsizetype sof = bytes.indexOf("\xff\xc0");
        // Height and width both become 0xEA60, which is 60000, the size the test rows name.
        bytes.replace(sof + 5, 4, QByteArray("\xea\x60\xea\x60", 4));
        return bytes;
    }
    case BadPicture::Garbage:
        // A valid PNG signature followed by 500 bytes that form no chunk.
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(500, 'x');
    }
    return bytes;
}

// A program directory: the demo database, the help file and the program
// itself (linked, so that it takes this directory as its own).
class ProgramDir {
public:
    // Builds the demo database with `addresses` addresses through the tool, then hard-links the
    // program into the directory. If the link fails, for example across file systems, the program
    // is copied instead.
    explicit ProgramDir(int addresses = 300)
    {
        const Run demo = runTool(
            {QStringLiteral("demo"), m_dir.path(), QStringLiteral("--addresses"), QString::number(addresses)});
        m_ok = demo.finished && demo.exitCode == 0;
        const QString program = file(QStringLiteral("Tourbuch"));
        if (::link(QFile::encodeName(QStringLiteral(TOURBUCH_PROGRAM)).constData(),
                   QFile::encodeName(program).constData())
            != 0)
            m_ok = m_ok && QFile::copy(QStringLiteral(TOURBUCH_PROGRAM), program);
    }
    // False if the demo failed, the program could not be placed, or the temporary directory could
    // not be created.
    bool ok() const { return m_ok && m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Starts the program without arguments, with the temporary directory as the working directory
    // rather than the program directory.
    Run start(int watchMs = watchMilliseconds()) const
    {
        return runProcess(file(QStringLiteral("Tourbuch")), {}, QDir::tempPath(), watchMs);
    }

private:
    // Removed with its contents when the ProgramDir is destroyed.
    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace

class TestRobustness : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkWhileAFileIsInUse();
    void endOfRun_data();
    void endOfRun();
    void checkDecodesPictures_data();
    void checkDecodesPictures();
    void toolWhileProgramRuns();
    void checkFindsDamage_data();
    void checkFindsDamage();
    void interruptedWrite_data();
    void interruptedWrite();
    void programStart_data();
    void programStart();
};

// Fails the whole run early when the tool or the program under test is missing.
void TestRobustness::initTestCase()
{
    QVERIFY2(QFile::exists(toolsDir() + QStringLiteral("/tourbuch-db")), "TOURBUCH_TOOLS_DIR must name the tools");
    QVERIFY(QFile::exists(QStringLiteral(TOURBUCH_PROGRAM)));
}

// A command that writes refuses a directory the program works in, and
// leaves every mark as it was.
void TestRobustness::toolWhileProgramRuns()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    // This process takes the directory lock, as a running program would.
    data::DirectoryLock program(dir.path());
    QCOMPARE(program.tryLock(), data::DirectoryLock::State::Locked);
    const auto before = tableHashes(dir.path());
    // The tool must refuse the "filter" command with exit status 1 and the in-use message, and it
    // must leave the table files unchanged.
    const Run run = runTool({QStringLiteral("filter"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(data::DirectoryLock::inUseMessage()), qPrintable(run.err));
    QVERIFY2(sanitizerReport(run.err).isEmpty(), qPrintable(run.err));
    QCOMPARE(tableHashes(dir.path()), before);
}

// A file another program writes to is reported as in use, not as invalid.
void TestRobustness::checkWhileAFileIsInUse()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    sqlite3 *other = nullptr;
    // BEGIN EXCLUSIVE keeps NOTE.FFD locked for the whole check; the lock is released only after
    // the tool has ended.
    QCOMPARE(sqlite3_open(QFile::encodeName(dir.file(QStringLiteral("NOTE.FFD"))).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Run run = runTool({QStringLiteral("check"), dir.path()});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(
                 QStringLiteral("Fehler: NOTE.FFD kann nicht gelesen werden: Die Datei ist gesperrt: ein "
                                "anderes Programm, etwa ein zweites Tourbuch, benutzt sie. (database is locked)")),
             qPrintable(run.out));
    // The file must not also be reported as invalid.
    QVERIFY2(!run.out.contains(QStringLiteral("keine gültige")), qPrintable(run.out));
}

void TestRobustness::endOfRun_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("clean end") << false;
    QTest::newRow("disk full at the end") << true;
}

// Asked to end, the program shuts down in order: settings written and the
// lock released; on a disk that filled up meanwhile the old settings file
// stays as it was and the error is shown.
void TestRobustness::endOfRun()
{
    QFETCH(bool, diskFull);
    ProgramDir original;
    QVERIFY(original.ok());
    const qint64 programSize = QFileInfo(original.file(QStringLiteral("Tourbuch"))).size();
    SmallFilesystem fs(int(programSize / 1024) + 16384, 256);
    if (!fs.available())
        QSKIP("a small file system needs root to be mounted");
    // Copies the table files and the program itself. Only the program file goes without the ".FFD"
    // suffix.
    for (const QString &name : tableNames + QStringList{QStringLiteral("Tourbuch")})
        QVERIFY(
            QFile::copy(original.file(name + (name == QLatin1String("Tourbuch") ? QString() : QStringLiteral(".FFD"))),
                        fs.file(name + (name == QLatin1String("Tourbuch") ? QString() : QStringLiteral(".FFD")))));
    // Gives the owner read, write and execute rights on the copied program so that it can be
    // started.
    QFile::setPermissions(fs.file(QStringLiteral("Tourbuch")), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    // A settings file with a user's comment line and CRLF line ends, to see whether the program
    // keeps what it did not write.
    const QByteArray ini("[FILTER]\r\nPLZ von=4711\r\n; vom Benutzer\r\n");
    {
        QFile file(fs.file(QStringLiteral("Tourbuch.Ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const auto before = tableHashes(fs.path());
    // fillSpace runs while the program is up and before SIGTERM, so the settings are written onto
    // a full disk when the program ends.
    const Run run = runUntilTerminated(fs.file(QStringLiteral("Tourbuch")), watchMilliseconds(), [&] {
        if (diskFull)
            fs.fillSpace();
    });
    QVERIFY2(sanitizerReport(run.err).isEmpty(), qPrintable(run.err));
    QVERIFY2(run.finished && !run.crashed, qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);
    // In both rows a clean shutdown removes the lock file.
    QVERIFY(!QFile::exists(fs.file(data::DirectoryLock::fileName())));
    QCOMPARE(tableHashes(fs.path()), before);
    QFile file(fs.file(QStringLiteral("Tourbuch.Ini")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (diskFull) {
        // On a full disk the old file must stay byte for byte as it was, and the error must name
        // its path.
        QCOMPARE(after, ini);
        QVERIFY2(
            run.err.contains(
                QStringLiteral("nach %1 kann nicht geschrieben werden").arg(fs.file(QStringLiteral("Tourbuch.Ini")))),
            qPrintable(run.err));
    } else {
        // Otherwise the user's entry stays at the start, and the program adds its main window
        // section.
        QVERIFY2(after.startsWith("[FILTER]\r\nPLZ von=4711\r\n") && after.contains("[HAUPTFENSTER]")
                     && after.contains("Rand unten=5"),
                 after.constData());
    }
}

void TestRobustness::checkDecodesPictures_data()
{
    QTest::addColumn<BadPicture>("kind");
    QTest::addColumn<QString>("finding");
    QTest::newRow("truncated PNG") << BadPicture::TruncatedPng << "beschädigt";
    QTest::newRow("PNG claiming 60000 x 60000") << BadPicture::HugePng << "mit 60000 × 60000 Bildpunkten zu groß";
    QTest::newRow("JPEG claiming 60000 x 60000") << BadPicture::HugeJpeg << "mit 60000 × 60000 Bildpunkten zu groß";
    QTest::newRow("PNG signature, then garbage") << BadPicture::Garbage << "das Bild in STUD_BILD1 ist";
}

// "check" decodes every picture within the size limit and names the record
// of one the picture window could not show.
void TestRobustness::checkDecodesPictures()
{
    QFETCH(BadPicture, kind);
    QFETCH(QString, finding);
    ProgramDir dir;
    QVERIFY(dir.ok());
    // Replaces the first picture of the record with the lowest STUD_ID by the bad bytes, written
    // as a hex blob literal.
    QVERIFY(sql(dir.path(), QStringLiteral("STUD"),
                {QStringLiteral("UPDATE STUD SET STUD_BILD1 = X'%1' WHERE STUD_ID = (SELECT min(STUD_ID) FROM STUD)")
                     .arg(QString::fromLatin1(badPicture(kind).toHex()))}));
    const auto before = tableHashes(dir.path());
    const Run run = runTool({QStringLiteral("check"), dir.path()});
    QVERIFY2(sanitizerReport(run.err).isEmpty(), qPrintable(run.err));
    QCOMPARE(run.exitCode, 1);
    // Each finding is a line of its own that starts with "Fehler: STUD <id>:"; the multiline
    // option lets ^ match at any line start.
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^Fehler: STUD \\d+: das Bild in STUD_BILD1 ist "),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(finding), qPrintable(run.out));
    QCOMPARE(tableHashes(dir.path()), before);
}

void TestRobustness::checkFindsDamage_data()
{
    QTest::addColumn<Damage>("kind");
    QTest::addColumn<QString>("finding");
    QTest::newRow("index key changed") << Damage::IndexKey << "missing from index AD_ID";
    QTest::newRow("index cell count changed") << Damage::IndexCellCount << "ADRE.FFD ist beschädigt";
    QTest::newRow("stale selection index") << Damage::StaleSelectionIndex << "AD_SEL";
}

// "check" says "beschädigt" before anything else, and changes nothing.
void TestRobustness::checkFindsDamage()
{
    QFETCH(Damage, kind);
    QFETCH(QString, finding);
    ProgramDir dir;
    QVERIFY(dir.ok());
    // The hashes are taken after the damage, so the check must leave the damaged file exactly as
    // it found it.
    QVERIFY(damage(dir.path(), kind));
    const auto before = tableHashes(dir.path());
    const Run run = runTool({QStringLiteral("check"), dir.path()});
    QVERIFY2(sanitizerReport(run.err).isEmpty(), qPrintable(run.err));
    QCOMPARE(run.exitCode, 1);
    // The damage must be the first thing reported.
    QVERIFY2(run.out.startsWith(QStringLiteral("Fehler: ADRE.FFD ist beschädigt: ")), qPrintable(run.out));
    QVERIFY2(run.out.contains(finding), qPrintable(run.out));
    QVERIFY2(!run.out.contains(QStringLiteral("ADRE_ID")), qPrintable(run.out)); // no blame on the data
    QCOMPARE(tableHashes(dir.path()), before);
}

void TestRobustness::interruptedWrite_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("writable directory") << false;
    QTest::newRow("read-only file system") << true;
}

// A journal left by an interrupted write: check rolls it back and says so
// where it may write; where it may not, check and the program say what is
// needed, and nothing changes.
void TestRobustness::interruptedWrite()
{
    QFETCH(bool, readOnly);
    ProgramDir original;
    QVERIFY(original.ok());
    const QString expected = dump(original.path());
    // Sized from the program's size in KiB plus 16384, so the program and the tables fit on it.
    SmallFilesystem fs(int(QFileInfo(original.file(QStringLiteral("Tourbuch"))).size() / 1024) + 16384, 256);
    if (!fs.available())
        QSKIP("a small file system needs root to be mounted");
    // The small file system gets the half-written ADRE.FFD and its journal. The original keeps its
    // rows for comparison.
    QVERIFY(leaveInterruptedWrite(original.path(), fs.path()));
    QVERIFY(QFile::copy(original.file(QStringLiteral("Tourbuch")), fs.file(QStringLiteral("Tourbuch"))));
    QFile::setPermissions(fs.file(QStringLiteral("Tourbuch")), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    // Remounted only after everything is in place, so neither the check nor the program can roll
    // the journal back.
    if (readOnly)
        QVERIFY(fs.remountReadOnly());
    const auto before = tableHashes(fs.path());
    const Run run = runTool({QStringLiteral("check"), fs.path()});
    QVERIFY2(sanitizerReport(run.err).isEmpty(), qPrintable(run.err));
    if (!readOnly) {
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("ADRE.FFD: ein unterbrochener Schreibvorgang wurde zurückgenommen.")),
                 qPrintable(run.out));
        // Rolling back removes the journal, and every row matches the original again.
        QVERIFY(!QFile::exists(fs.file(QStringLiteral("ADRE.FFD-journal"))));
        QCOMPARE(dump(fs.path()), expected);
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QStringLiteral("Fehler: ADRE.FFD: Ein unterbrochener Schreibvorgang muss zurückgenommen "
                                             "werden; dazu braucht tourbuch-db Schreibrechte")),
             qPrintable(run.out));
    // The program must also refuse, ending on its own within the watch with exit status 1.
    const Run program = runProcess(fs.file(QStringLiteral("Tourbuch")), {}, QDir::tempPath(), watchMilliseconds());
    QVERIFY2(sanitizerReport(program.err).isEmpty(), qPrintable(program.err));
    QVERIFY2(program.finished && !program.crashed && program.exitCode == 1, qPrintable(program.err));
    QVERIFY2(program.err.contains(QStringLiteral("ein unterbrochener Schreibvorgang muss zurückgenommen werden; "
                                                 "dazu braucht das Programm Schreibrechte")),
             qPrintable(program.err));
    QCOMPARE(tableHashes(fs.path()), before);
}

// Prepares a program directory; may hold something (a lock) for the run.
using Preparation = std::function<std::shared_ptr<void>(ProgramDir &)>;
// The value a preparation returns is kept alive until the row ends. A null pointer means the
// preparation failed.
Q_DECLARE_METATYPE(Preparation)

void TestRobustness::programStart_data()
{
    QTest::addColumn<Preparation>("prepare");
    QTest::addColumn<bool>("refused");    // ends at once with exit status 1
    QTest::addColumn<QString>("message"); // on standard error (the error box)

    // The lock stays taken by this process for as long as the returned pointer lives.
    QTest::newRow("second instance") << Preparation([](ProgramDir &dir) -> std::shared_ptr<void> {
        auto lock = std::make_shared<data::DirectoryLock>(dir.path());
        return lock->tryLock() == data::DirectoryLock::State::Locked ? lock : nullptr;
    }) << true << QStringLiteral("Das Verzeichnis wird schon von einem anderen Tourbuch benutzt.");
    // Writes the nested memo into the address with ID 0. The program must start and keep running,
    // neither refusing nor hanging.
    QTest::newRow("description nested 3000 tables deep") << Preparation([](ProgramDir &dir) -> std::shared_ptr<void> {
        const QString html = QStringLiteral("<html><body>") + QStringLiteral("<table><tr><td>").repeated(3000)
                             + QStringLiteral("Kern") + QStringLiteral("</td></tr></table>").repeated(3000);
        return sql(dir.path(), QStringLiteral("ADRE"),
                   {QStringLiteral("UPDATE ADRE SET ADRE_MEMO = '%1' WHERE ADRE_ID = 0").arg(html)})
                   ? std::make_shared<int>(0)
                   : nullptr;
    }) << false << QString();
    // A damaged AD_ID index together with a lock file whose process has ended; the program must
    // refuse because of the damage, not the lock.
    QTest::newRow("damaged index after an unclean end") << Preparation([](ProgramDir &dir) -> std::shared_ptr<void> {
        return damage(dir.path(), Damage::IndexKey) && leftOverLock(dir.path()) ? std::make_shared<int>(0) : nullptr;
    }) << true << QStringLiteral("Die Tabelle \"ADRE\" ist beschädigt");
    QTest::newRow("address table without ADRE_NAME") << Preparation([](ProgramDir &dir) -> std::shared_ptr<void> {
        return sql(dir.path(), QStringLiteral("ADRE"), {QStringLiteral("ALTER TABLE ADRE DROP COLUMN ADRE_NAME")})
                   ? std::make_shared<int>(0)
                   : nullptr;
    }) << true << QStringLiteral("das Feld \"ADRE_NAME\" fehlt");
    // Settings values at the 32-bit limits and a "$" hex value. The program must start and keep
    // running with them.
    QTest::newRow("placements at the integer limits") << Preparation([](ProgramDir &dir) -> std::shared_ptr<void> {
        QFile ini(dir.file(QStringLiteral("Tourbuch.Ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return nullptr;
        ini.write("[HAUPTFENSTER]\r\nPosition X=2147483647\r\nPosition Y=-2147483648\r\n"
                  "Breite=2147483647\r\nHoehe=-2147483648\r\nBreite Verzeichnis=2147483647\r\n"
                  "[FILTER]\r\nPLZ von=$FFFFFFFF\r\nPLZ bis=-2147483648\r\n");
        return std::make_shared<int>(0);
    }) << false << QString();
    // Needs no preparation and returns a token only so that the row passes the null check.
    QTest::newRow("sound directory") << Preparation([](ProgramDir &) { return std::make_shared<int>(0); }) << false
                                     << QString();
}

void TestRobustness::programStart()
{
    QFETCH(Preparation, prepare);
    QFETCH(bool, refused);
    QFETCH(QString, message);
    ProgramDir dir;
    QVERIFY(dir.ok());
    // held lives until this function returns, so a lock taken by prepare lasts through the whole
    // run.
    const std::shared_ptr<void> held = prepare(dir);
    QVERIFY(held);
    const auto before = tableHashes(dir.path());

    const Run run = dir.start();
    QVERIFY2(sanitizerReport(run.err).isEmpty(), qPrintable(run.err));
    QVERIFY2(!run.crashed, qPrintable(run.err));
    QVERIFY2(!run.busy, "the program is still busy after its start");
    // Refused rows must have ended on their own; every other row must still be running when the
    // watch ends.
    QVERIFY2(run.finished == refused, qPrintable(run.err));
    if (refused)
        QCOMPARE(run.exitCode, 1);
    if (!message.isEmpty())
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    if (refused) {
        QCOMPARE(tableHashes(dir.path()), before);
        // A refused start writes no settings file.
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("Tourbuch.Ini"))));
    }
}

// Runs without a GUI; the programs under test run in processes of their own.
QTEST_GUILESS_MAIN(TestRobustness)
#include "tst_robustness.moc"
