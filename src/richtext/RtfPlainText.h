#pragma once
// The text richtext::plainText gives of the document the RTF reader would
// build, made without building it: a paragraph is a line, a table row a
// line of tab-separated cells whose paragraphs are joined by spaces, a
// picture leaves nothing but still fills its paragraph.

#include <QString>
#include <QStringView>
#include <vector>

namespace richtext::rtfreader {

class PlainText {
public:
    void insertText(QStringView text);
    void insertObject() { ++m_blockLength; }
    void insertBlock();
    bool blockEmpty() const { return m_blockLength == 0; }

    // A table at the cursor: the paragraph before it stays a line of its
    // own, and an empty paragraph follows it.
    void insertTable(int columns);
    void appendRow() { m_rows.emplace_back(size_t(m_columns)); }
    void appendColumns(int count);
    // Fresh cells only: what a merge covers is empty.
    void mergeCells(int row, int column, int span) { coverCells(row, column + 1, span - 1); }
    void coverCells(int row, int column, int count);
    int columns() const { return m_columns; }
    void moveToCell(int row, int column);
    void leaveTable();
    QString finish();

private:
    struct Cell {
        QString text;
        bool covered = false;
    };
    bool shownOtherwise(char16_t ch) const;
    void endLine(const QString &line);

    QString m_out;
    bool m_first = true;
    QString m_block;
    int m_blockLength = 0; // characters and pictures of the paragraph at the cursor
    bool m_inTable = false;
    int m_columns = 0;
    std::vector<std::vector<Cell>> m_rows;
    QString *m_cell = nullptr;
};

} // namespace richtext::rtfreader
