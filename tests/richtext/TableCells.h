#pragma once
// The tables of a read document, as tests look at them.

#include <QChar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

// The first table of a document.
inline const QTextTable *firstTable(const QTextDocument &doc)
{
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (const auto *table = qobject_cast<const QTextTable *>(frame))
            return table;
    return nullptr;
}

// The text of the cell that covers the place, its paragraphs on lines.
inline QString cellText(const QTextTable &table, int row, int column)
{
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
