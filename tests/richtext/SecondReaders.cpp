/*
 * Runs other programs that read what the tests write: unrtf, LibreOffice's soffice and pdftotext.
 * Each program gets its input as a file in a fresh QTemporaryDir and is started through run, which
 * returns standard output and clears an error string on success. LibreOffice results go through
 * one process-wide Conversions cache. announceLibreOffice queues files for each reading. The first
 * conversion for that reading converts the whole queue in one soffice start and stores every
 * result, so later calls find theirs. Files must be announced before that first conversion for the
 * batch to include them.
 */
#include "SecondReaders.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <memory>

namespace secondreaders {

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only when the file opens and every byte is written; a short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unopenable file gives an empty array, so a missing output and an empty output look the
    // same to callers.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the program and returns its standard output; empty error on success.
QByteArray run(const QString &program, const QStringList &arguments, QString *error, int timeoutMs = 120000,
               const QString &workingDirectory = QString())
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory); // unrtf writes the pictures it finds beside itself
    // Stderr is kept apart, so only the program's output is returned; stderr appears only in the
    // error message.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // A timeout, a crash and a non-zero exit code all count as failure; the output is then dropped
    // and an empty array returned.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2 %3")
                     .arg(program, process.errorString(), QString::fromLocal8Bit(process.readAllStandardError()));
        // After a timeout the process may still be running; killing it and waiting lets the
        // QProcess be destroyed without a live child.
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Callers test error->isEmpty() rather than the bytes, since a successful run may legitimately
    // print nothing.
    error->clear();
    return process.readAllStandardOutput();
}

QString normalized(QString text)
{
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

bool haveUnrtf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty();
}

TextResult unrtfText(const QByteArray &rtf)
{
    TextResult result;
    // The directory and the files in it are removed when dir leaves scope; unrtf runs inside it,
    // so pictures it extracts land there too.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.rtf"));
    if (!writeFile(path, rtf)) {
        result.error = QStringLiteral("cannot write %1").arg(path);
        return result;
    }
    // The HTML output keeps every character (as an entity); the text output
    // knows only Latin-1.
    const QByteArray html = run(QStringLiteral("unrtf"), {QStringLiteral("--html"), path}, &result.error, 120000,
                                dir.path());
    if (!result.error.isEmpty())
        return result;
    // Only its line breaks end paragraphs; its blocks for alignment and its
    // line ends in the source are no text.
    QString body = QString::fromUtf8(html);
    body = body.mid(body.indexOf(QLatin1String("<body>")));
    // Once newlines are removed, a forced blank at a source line end would be glued to the next
    // word. Turning that newline into a space keeps them apart and gives the "blanks then space"
    // pattern the tab rule below looks for.
    body.replace(QLatin1String("&nbsp;\n"), QLatin1String("&nbsp; "));
    body.remove(QLatin1Char('\n'));
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    // Each <br> becomes a private-use character that survives tag stripping and setHtml, where a
    // literal newline would be collapsed as HTML whitespace.
    body.replace(lineBreak, QStringLiteral("&#xE000;"));
    // Every other tag, including the alignment blocks, disappears; the entities that remain are
    // decoded by QTextDocument.
    body.remove(anyTag);
    QTextDocument doc;
    doc.setHtml(body);
    // toRawText keeps U+00A0, which toPlainText would turn into ordinary spaces; the tab rule
    // depends on it.
    result.text = doc.toRawText();
    result.text.replace(QChar(0xE000), QLatin1Char('\n'));
    result.text = normalized(result.text);
    // unrtf pads a tab with forced blanks up to its next column.
    static const QRegularExpression tab(QStringLiteral("\\x{00A0}+ "));
    // For example "a", three U+00A0 and a space, then "b" becomes "a\tb".
    result.text.replace(tab, QStringLiteral("\t"));
    result.ok = true;
    return result;
}

bool haveLibreOffice()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

namespace {

struct Target {
    // The --convert-to filter for a reading.
    QString filter;
    // The extension soffice gives its output file; results are found by this name.
    QString extension;
};

Target targetOf(OfficeReading reading)
{
    // Pdf, and any value outside the enum, falls through to the PDF target after the switch.
    switch (reading) {
    case OfficeReading::Text:
        return {QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt")};
    case OfficeReading::Xml:
        return {QStringLiteral("fodt"), QStringLiteral("fodt")};
    case OfficeReading::Pdf:
        break;
    }
    return {QStringLiteral("pdf"), QStringLiteral("pdf")};
}

using File = std::pair<QByteArray, QString>; // bytes, extension

// LibreOffice's conversion of each file as the bytes of the file it wrote,
// empty where it wrote none; one start of LibreOffice for all. The profile
// is the process's own, so parallel tests never share one, and only the
// first start of a test builds it.
QList<QByteArray> libreOfficeConvert(const QList<File> &files, OfficeReading reading, QString *error)
{
    // Created on the first call and kept for the whole process, so LibreOffice builds its profile
    // once; the unique_ptr removes the directory at exit.
    static const std::unique_ptr<QTemporaryDir> profile = std::make_unique<QTemporaryDir>();
    const Target target = targetOf(reading);
    QTemporaryDir dir;
    // UserInstallation takes a file URL, not a plain path.
    QStringList args = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile->path()).toString(),
                        QStringLiteral("--headless"),
                        QStringLiteral("--convert-to"),
                        target.filter,
                        QStringLiteral("--outdir"),
                        dir.path()};
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Names based on the index keep outputs apart even for two entries with equal bytes, and
        // let output i be found as in<i> plus the target extension.
        const QString path = dir.filePath(QStringLiteral("in%1.").arg(i) + files[i].second);
        if (!writeFile(path, files[i].first)) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return {};
        }
        args << path;
    }
    // One 180 s limit covers the whole batch. Standard output is ignored; results are read from
    // the output directory.
    run(QStringLiteral("soffice"), args, error, 180000);
    if (!error->isEmpty())
        return {};
    QList<QByteArray> out;
    for (qsizetype i = 0; i < files.size(); ++i)
        out << readFile(dir.filePath(QStringLiteral("in%1.").arg(i) + target.extension));
    return out;
}

// What LibreOffice made of each file so far, and the files announced for
// each reading that it has not converted yet.
struct Conversions {
    // Results by reading and (bytes, extension); only non-empty outputs are stored.
    QMap<std::pair<OfficeReading, File>, QByteArray> done;
    // Files queued for each reading and not yet converted.
    QMap<OfficeReading, QList<File>> announced;
};

Conversions &conversions()
{
    // A function-local static, so every caller shares one cache for the life of the test process.
    static Conversions all;
    return all;
}

// The file in the reading: from an earlier start, or converted now together
// with every file announced for that reading.
QByteArray libreOfficeConvert(const QByteArray &bytes, const QString &extension, OfficeReading reading, QString *error)
{
    Conversions &all = conversions();
    const File file{bytes, extension};
    const auto key = std::make_pair(reading, file);
    if (const auto it = all.done.constFind(key); it != all.done.cend()) {
        error->clear();
        return *it;
    }
    // take empties the queue for this reading, so a queue is converted at most once; files it
    // failed to convert are not queued again.
    QList<File> batch = all.announced.take(reading);
    if (!batch.contains(file))
        batch.append(file);
    // A batch of one is left to the lone conversion below, which reports its own error. With more
    // files, the batch error is ignored and only the outputs that exist are cached.
    if (batch.size() > 1) {
        QString batchError;
        const QList<QByteArray> out = libreOfficeConvert(batch, reading, &batchError);
        for (qsizetype i = 0; i < out.size(); ++i)
            if (!out[i].isEmpty())
                all.done.insert(std::make_pair(reading, batch[i]), out[i]);
        // If the batch produced this file, it is served from the cache; otherwise it is retried
        // alone below.
        if (const auto it = all.done.constFind(key); it != all.done.cend()) {
            error->clear();
            return *it;
        }
    }
    // Alone, so that a failure is this file's own.
    const QList<QByteArray> out = libreOfficeConvert({file}, reading, error);
    if (!error->isEmpty())
        return {};
    // A run that exits normally but writes no file is reported as an error and not cached, so a
    // later call tries again.
    if (out.value(0).isEmpty()) {
        *error = QStringLiteral("LibreOffice wrote no %1 file").arg(targetOf(reading).extension);
        return {};
    }
    all.done.insert(key, out.first());
    return out.first();
}

} // namespace

void announceLibreOffice(const QByteArray &bytes, const QString &extension, OfficeReading reading)
{
    // Without soffice nothing is queued, since no conversion would ever take the queue.
    if (!haveLibreOffice())
        return;
    Conversions &all = conversions();
    const File file{bytes, extension};
    // operator[] creates the list for this reading on first use.
    QList<File> &pending = all.announced[reading];
    // A file already converted or already queued is not queued twice.
    if (!all.done.contains(std::make_pair(reading, file)) && !pending.contains(file))
        pending.append(file);
}

TextResult libreOfficeText(const QByteArray &bytes, const QString &extension)
{
    TextResult result;
    const QByteArray text = libreOfficeConvert(bytes, extension, OfficeReading::Text, &result.error);
    if (!result.error.isEmpty())
        return result;
    // The text filter writes UTF-8, matching fromUtf8 here.
    result.text = normalized(QString::fromUtf8(text));
    result.ok = true;
    return result;
}

QString libreOfficeXml(const QByteArray &bytes, const QString &extension, QString *error)
{
    // Failure gives an empty string, since the cache returns an empty array with error set.
    return QString::fromUtf8(libreOfficeConvert(bytes, extension, OfficeReading::Xml, error));
}

QStringList libreOfficeXml(const QList<std::pair<QByteArray, QString>> &files, QString *error)
{
    // Announcing every file first lets the first conversion below take them all in one batch; the
    // rest come from the cache.
    for (const File &file : files)
        announceLibreOffice(file.first, file.second, OfficeReading::Xml);
    QStringList out;
    for (const File &file : files) {
        out << libreOfficeXml(file.first, file.second, error);
        // Stops at the first failure and returns an empty list, so partial results are never
        // returned.
        if (!error->isEmpty())
            return {};
    }
    return out;
}

QByteArray libreOfficePdf(const QByteArray &bytes, const QString &extension, QString *error)
{
    return libreOfficeConvert(bytes, extension, OfficeReading::Pdf, error);
}

bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QList<PdfWord> pdfWords(const QByteArray &pdf, QString *error)
{
    QList<PdfWord> words;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    if (!writeFile(path, pdf)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return words;
    }
    const QString html = QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, error));
    if (!error->isEmpty())
        return words;
    // Matches either a page start or a word element with its four coordinates and text; the
    // alternation keeps both in document order.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" "
                       "yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    // Starts at -1 so the first <page> makes it 0; pages count from zero.
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QTextDocument entity;
        // The word text is HTML-escaped, so QTextDocument decodes entities such as &amp;.
        entity.setHtml(m.captured(5));
        // The box runs from (xMin, yMin) to (xMax, yMax).
        words.append(PdfWord{page,
                             QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                             entity.toPlainText()});
    }
    return words;
}

} // namespace secondreaders
