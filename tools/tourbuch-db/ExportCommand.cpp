// tourbuch-db export DIR --mode M [--id N] FILE: one of the program's four
// output documents, built by the program's own code without a window and
// saved by FILE's extension as the preview saves it.

#include "Commands.h"
#include "Console.h"
#include "DirectoryLocking.h"

#include "app/FilterSettings.h" // settingsFileIn
#include "app/IniFile.h"
#include "app/MarginSettings.h"
#include "common/Cp1252.h"
#include "data/DatabaseError.h"
#include "data/Session.h"
#include "data/Table.h"
#include "output/OutputDocument.h"
#include "richtext/DocumentFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

namespace tourbuchdb {

namespace {

// parseMode maps each command-line word to its output mode by exact, case-sensitive comparison.
struct ModeName {
    const char *name;
    output::Mode mode;
};
constexpr ModeName modeNames[] = {
    {"address", output::Mode::Address},
    {"text", output::Mode::FullText},
    {"list", output::Mode::List},
    {"mail-merge", output::Mode::MailMerge},
};

output::Mode parseMode(const QString &text)
{
    for (const ModeName &m : modeNames)
        if (text == QLatin1String(m.name))
            return m.mode;
    throw data::DatabaseError(QStringLiteral("Unbekannte Ausgabeart \"%1\"; möglich sind address, text, list und "
                                             "mail-merge.")
                                  .arg(text));
}

// A description is kept as RTF text in its own code page, or as plain text.
void loadDescription(const QString &memo, QTextDocument &document)
{
    // Only the first 64 characters, trimmed, are checked for the RTF start. RTF is turned back
    // into cp1252 bytes; plain text is passed on as UTF-8.
    const bool rtf = memo.left(64).trimmed().startsWith(QLatin1String("{\\rtf"));
    richtext::loadDocument(rtf ? cp1252::encode(memo) : memo.toUtf8(), document);
}

} // namespace

ExitCode runExport(const QStringList &arguments)
{
    QStringList positional;
    QString modeText;
    QString idText;
    bool hasId = false;
    // Options may stand anywhere among the positional arguments. --mode and --id each take the
    // next argument, and a repeated option overwrites the earlier value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--mode") || arg == QLatin1String("--id")) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("Nach %1 fehlt der Wert.").arg(arg));
            (arg == QLatin1String("--mode") ? modeText : idText) = arguments[++i];
            // hasId is set even when the value is empty, so "--id" followed by an empty argument
            // reaches the number check instead of the missing-id message.
            hasId = hasId || arg == QLatin1String("--id");
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw UsageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 2)
        throw UsageError(QStringLiteral("Es werden ein Verzeichnis und eine Zieldatei erwartet."));
    if (modeText.isEmpty())
        throw UsageError(QStringLiteral("Die Ausgabeart (--mode) fehlt."));
    const output::Mode mode = parseMode(modeText);
    // Address and FullText write one address and need --id. List and MailMerge write every marked
    // address and reject --id.
    const bool oneAddress = mode == output::Mode::Address || mode == output::Mode::FullText;
    int id = 0;
    if (oneAddress) {
        bool ok = false;
        // Values such as "abc" or "-3" end in "keine Adressnummer"; 0 is accepted.
        id = idText.toInt(&ok);
        if (!hasId)
            throw data::DatabaseError(
                QStringLiteral("Für die Ausgabeart \"%1\" wird die Adresse mit --id N angegeben.").arg(modeText));
        if (!ok || id < 0)
            throw data::DatabaseError(QStringLiteral("\"%1\" ist keine Adressnummer.").arg(idText));
    } else if (hasId) {
        throw UsageError(QStringLiteral("Die Listen enthalten alle Adressen im Filter; --id gilt nur für address "
                                        "und text."));
    }

    const QFileInfo info(positional[0]);
    if (!info.isDir())
        throw data::DatabaseError(
            QStringLiteral("Das Verzeichnis \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(positional[0])));
    const QString dir = info.absoluteFilePath() + QLatin1Char('/');
    const QString fileName = positional[1];

    // The lock is taken only when an interrupted import must be recovered. If taken, it is held
    // until the document has been saved.
    const auto lock = readDirectoryReady(dir);
    const MarginSettings margins = readMarginSettings(IniBatch(settingsFileIn(dir)));
    // The table is opened by name alone, after the alias Tourbuch has been pointed at dir.
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), dir);
    data::Table table;
    table.setTableName(QStringLiteral("ADRE"));
    table.open();

    QTextDocument document;
    output::PageWriter writer(document);
    // Orientation follows the mode; the margins come from the ini file in the same directory.
    writer.preparePage(output::isLandscape(mode),
                       output::Margins{margins.left, margins.right, margins.top, margins.bottom});
    // For the one-address modes the printed count stays 1; the list modes replace it with
    // writeList's result.
    int addresses = 1;
    if (oneAddress) {
        table.setIndexName(QStringLiteral("AD_ID"));
        // The lookup goes through the AD_ID index. An unknown id throws before any file is
        // written.
        if (!table.findKey({id}))
            throw data::DatabaseError(QStringLiteral("Es gibt keine Adresse mit ADRE_ID %1.").arg(id));
        if (mode == output::Mode::Address) {
            output::writeAddress(writer, output::currentAddress(table));
        } else {
            QTextDocument description;
            loadDescription(table.fieldByName(QStringLiteral("ADRE_MEMO")).asString(), description);
            output::writeFullText(writer, description);
        }
    } else {
        // The filtered view of the main window: the marks of the last filter run.
        table.setIndexName(QStringLiteral("AD_SEL"));
        // In the AD_SEL index only keys whose first part is 1 are visited, with the second part
        // anywhere in 0..65535, in index order.
        table.setRange({1, 0}, {1, 65535});
        addresses = output::writeList(writer, mode, table);
    }
    // The table is closed before the file is written, because the document already holds the
    // output.
    table.close();

    richtext::saveDocument(document, fileName);
    standardOutput() << QStringLiteral("Adressen: %1\nGespeichert: %2\n")
                            .arg(addresses)
                            .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()));
    return ExitCode::Ok;
}

} // namespace tourbuchdb
