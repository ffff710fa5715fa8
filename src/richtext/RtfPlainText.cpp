/*
 * Builds the plain-text result. Text collects in m_block for the paragraph at the cursor, or in
 * the current table cell, and endLine turns each finished paragraph or table row into one line of
 * m_out. Table cells wait in m_rows until leaveTable joins each row with tabs. A table needs
 * insertTable and then moveToCell before any text goes into it, and finish must come last.
 */
#include "RtfPlainText.h"

#include <QChar>

namespace richtext::rtfreader {

// The text is copied in stretches between special characters. Each special character becomes a
// space, except that outside a table a line separator becomes a newline and a paragraph separator
// ends the paragraph. Example: "a", U+2028, "b" outside a table gives "a\nb" with m_blockLength 3.
void PlainText::insertText(QStringView text)
{
    QString &to = m_inTable ? *m_cell : m_block;
    while (!text.isEmpty()) {
        // Most text goes over as it is, in one piece.
        qsizetype plain = 0;
        while (plain < text.size() && !shownOtherwise(text[plain].unicode()))
            ++plain;
        to.append(text.first(plain));
        m_blockLength += int(plain);
        if (plain == text.size())
            return;
        const QChar ch = text[plain];
        text = text.sliced(plain + 1);
        if (ch == QChar::ParagraphSeparator) {
            insertBlock();
            continue;
        }
        ++m_blockLength;
        if (m_inTable)
            to.append(QChar(u' ')); // a cell stays on its row's line
        else
            to.append(ch == QChar::LineSeparator ? QChar(u'\n') : QChar(u' '));
    }
}

// In a table, a paragraph break only adds a space to the cell, so the row stays on one line.
void PlainText::insertBlock()
{
    m_blockLength = 0;
    if (m_inTable) {
        m_cell->append(QChar(u' '));
        return;
    }
    endLine(m_block);
    m_block.clear();
}

void PlainText::insertTable(int columns)
{
    endLine(m_block);
    m_block.clear();
    m_rows.clear();
    m_columns = columns;
    m_inTable = true;
    appendRow();
}

void PlainText::appendColumns(int count)
{
    m_columns += count;
    for (auto &row : m_rows)
        row.resize(size_t(m_columns));
}

// Columns past m_columns are left alone; the row index is not checked.
void PlainText::coverCells(int row, int column, int count)
{
    for (int c = column; c < column + count && c < m_columns; ++c)
        m_rows[size_t(row)][size_t(c)].covered = true;
}

void PlainText::moveToCell(int row, int column)
{
    m_cell = &m_rows[size_t(row)][size_t(column)].text;
    m_blockLength = 0;
}

// Covered cells add no text but keep their tab, so the later cells stay in their columns.
void PlainText::leaveTable()
{
    for (const auto &row : m_rows) {
        QString line;
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += QLatin1Char('\t');
            if (!row[c].covered)
                line += row[c].text;
        }
        endLine(line);
    }
    m_rows.clear();
    m_cell = nullptr;
    m_inTable = false;
    m_blockLength = 0;
}

// The last paragraph becomes a line even when it is empty. m_out is moved out, so finish is meant
// to be called once.
QString PlainText::finish()
{
    if (m_inTable)
        leaveTable();
    endLine(m_block);
    return std::move(m_out);
}

bool PlainText::shownOtherwise(char16_t ch) const
{
    return ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator || ch == QChar::Nbsp
           || (ch == u'\t' && m_inTable);
}

// The newline goes before every line except the first, so the result never ends in a newline.
void PlainText::endLine(const QString &line)
{
    if (!m_first)
        m_out += QLatin1Char('\n');
    m_first = false;
    m_out += line;
}

} // namespace richtext::rtfreader
