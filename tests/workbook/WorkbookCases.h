/*
 * Holds the sample texts and small helpers that the workbook tests share. Files are read and
 * written as raw bytes. The text lists pair a label with a value that a spreadsheet program might
 * alter, and sheetOf turns such a list into a sheet under a header row. compareSheets checks names
 * and rows sheet by sheet, and withLineFeeds gives the form in which a re-save by another program
 * is expected to come back.
 */
#pragma once
// The texts the workbook tests write, and how they compare what they read.

#include "workbook/Workbook.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QtTest>

namespace cases {

// A file that can't be opened reads as an empty array, so it compares equal to an empty file.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open or a short write fails the running test, but QVERIFY and QCOMPARE only return from
// this helper.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Texts that spreadsheet programs like to change on the way.
inline QList<QPair<QString, QString>> trickyTexts()
{
    // The longest cell is maxCellLength - 2 x's plus one emoji of two UTF-16 units, so its QString
    // length is exactly maxCellLength and a surrogate pair sits at its very end.
    return {
        {QStringLiteral("leading zero"), QStringLiteral("01067")},
        {QStringLiteral("formula"), QStringLiteral("=1+1")},
        {QStringLiteral("hyperlink formula"), QStringLiteral("=HYPERLINK(\"http://x.de\";\"klick\")")},
        {QStringLiteral("at"), QStringLiteral("@x")},
        {QStringLiteral("plus"), QStringLiteral("+49 30 1234")},
        {QStringLiteral("minus"), QStringLiteral("-")},
        {QStringLiteral("apostrophe"), QStringLiteral("'0815")},
        {QStringLiteral("number with comma"), QStringLiteral("3,5")},
        {QStringLiteral("date"), QStringLiteral("1.2.2026")},
        {QStringLiteral("boolean word"), QStringLiteral("WAHR")},
        {QStringLiteral("umlauts"), QStringLiteral("Größe Äpfel Übermut ß")},
        {QStringLiteral("emoji"), QStringLiteral("Bühne 🎸🥁 frei")},
        {QStringLiteral("CR LF"), QStringLiteral("Zeile 1\r\nZeile 2")},
        {QStringLiteral("LF"), QStringLiteral("Zeile 1\nZeile 2\n")},
        {QStringLiteral("tab"), QStringLiteral("a\tb")},
        {QStringLiteral("spaces"), QStringLiteral("  vorn und hinten  ")},
        {QStringLiteral("only a space"), QStringLiteral(" ")},
        {QStringLiteral("escape look-alike"), QStringLiteral("_x0041_ und _x005F_")},
        {QStringLiteral("markup"), QStringLiteral("<b>&amp;</b> \"x\" ; ,")},
        {QStringLiteral("RTF"), QStringLiteral("{\\rtf1\\ansi {\\b Fett}\\par\r\n}")},
        {QStringLiteral("longest cell"), QString(workbook::maxCellLength - 2, QLatin1Char('x')) + QStringLiteral("🎸")},
    };
}

// Texts only our own reader must keep; other programs have their own view
// of control characters.
inline QList<QPair<QString, QString>> controlTexts()
{
    return {
        {QStringLiteral("lone CR"), QStringLiteral("a\rb")},
        {QStringLiteral("control character"), QStringLiteral("a\x01z")},
        {QStringLiteral("NUL"), QString(QStringLiteral("a%1z")).arg(QChar(0))},
    };
}

inline workbook::Sheet sheetOf(const QString &name, const QList<QPair<QString, QString>> &texts)
{
    // Every row holds its label, the text and 01067, so a cell that shifts or loses its leading
    // zero shows up in more than one column.
    workbook::Sheet sheet{name, {{QStringLiteral("Fall"), QStringLiteral("Text"), QStringLiteral("PLZ")}}};
    for (const auto &[label, text] : texts)
        sheet.rows.append({label, text, QStringLiteral("01067")});
    return sheet;
}

inline QList<workbook::Sheet> trickyBook()
{
    // The second sheet has only a header row, and its name carries umlauts and an ampersand.
    return {sheetOf(QStringLiteral("adressen"), trickyTexts()),
            {QStringLiteral("Größen & Ärger"), {{QStringLiteral("Nummer"), QStringLiteral("Name")}}}};
}

// The cells as another program shows them: it turns CR LF inside a cell
// into LF, as a re-save in Calc does.
inline QList<QStringList> withLineFeeds(QList<QStringList> rows)
{
    for (QStringList &row : rows)
        row.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return rows;
}

// Comparing row by row makes a failure report the first differing row instead of two whole lists.
inline void compareSheets(const QList<workbook::Sheet> &actual, const QList<workbook::Sheet> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype s = 0; s < actual.size(); ++s) {
        QCOMPARE(actual[s].name, expected[s].name);
        QCOMPARE(actual[s].rows.size(), expected[s].rows.size());
        for (qsizetype r = 0; r < actual[s].rows.size(); ++r)
            QCOMPARE(actual[s].rows[r], expected[s].rows[r]);
    }
}

} // namespace cases
