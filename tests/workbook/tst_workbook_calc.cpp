// LibreOffice Calc as the second program: it reads our workbooks, and what
// it saves again reads back to the same cells.

#include "WorkbookCases.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace cases;

class TestWorkbookCalc : public QObject {
    Q_OBJECT

private slots:
    void calcReadsOurWorkbook();
    void calcResaveRoundTrip();
};

namespace {

// LibreOffice Calc, headless, with a profile of its own, so that tests in
// parallel never share one.
class Calc {
public:
    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

    // Converts `input` into `outDir` with `filter`; the error text, or empty.
    QString convert(const QString &input, const QString &filter, const QString &outDir,
                    const QStringList &extra = {}) const
    {
        QProcess lo;
        lo.start(
            QStringLiteral("soffice"),
            QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_profile.path()).toString(),
                        QStringLiteral("--headless")}
                + extra
                + QStringList{QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, input});
        if (!lo.waitForFinished(180000)) {
            lo.kill();
            lo.waitForFinished();
            return QStringLiteral("soffice did not finish");
        }
        if (lo.exitStatus() != QProcess::NormalExit || lo.exitCode() != 0)
            return QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(lo.readAllStandardError());
        return {};
    }

private:
    QTemporaryDir m_profile;
};

// One profile for the test run: only the first start builds it.
const Calc &calc()
{
    static const Calc instance;
    return instance;
}

// Comma-separated rows as LibreOffice writes them: quotes around fields
// with a comma, a quote or a line break, inner quotes doubled.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    if (!row.isEmpty() || !field.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

void TestWorkbookCalc::calcReadsOurWorkbook()
{
    if (!Calc::available())
        QSKIP("LibreOffice (soffice) is not installed: our workbooks were read by our own reader only");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    workbook::write(path, trickyBook());
    const QString error = calc().convert(
        path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
        dir.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // One CSV file per sheet, named after it.
    const QList<workbook::Sheet> expected = trickyBook();
    for (const workbook::Sheet &sheet : expected) {
        const QString csv = dir.filePath(QStringLiteral("mappe-%1.csv").arg(sheet.name));
        QVERIFY2(QFile::exists(csv), qPrintable(csv));
        QCOMPARE(parseCsv(QString::fromUtf8(fileBytes(csv))), withLineFeeds(sheet.rows));
    }
}

void TestWorkbookCalc::calcResaveRoundTrip()
{
    if (!Calc::available())
        QSKIP("LibreOffice (soffice) is not installed: the kept Calc-saved workbooks stand in for it");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    workbook::write(path, trickyBook());
    const QString out = dir.filePath(QStringLiteral("calc"));
    QVERIFY(QDir().mkpath(out));
    const QString error = calc().convert(path, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), out);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString resaved = QDir(out).filePath(QStringLiteral("mappe.xlsx"));
    QList<workbook::Sheet> expected = trickyBook();
    for (workbook::Sheet &sheet : expected)
        sheet.rows = withLineFeeds(sheet.rows);
    compareSheets(workbook::read(resaved), expected);
    // TOURBUCH_KEEP_CALC_WORKBOOK names where to keep Calc's file, to renew
    // the fixture calc-resaved.xlsx.
    const QString keep = qEnvironmentVariable("TOURBUCH_KEEP_CALC_WORKBOOK");
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QVERIFY(QFile::copy(resaved, keep));
    }
}

QTEST_GUILESS_MAIN(TestWorkbookCalc)
#include "tst_workbook_calc.moc"
