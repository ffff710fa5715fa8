// The RTF reader's tables: rows as \trowd and \cellx define them, cells
// merged across and down, and the same grid for the plain text.

#include "RtfPlainText.h"
#include "RtfReaderCore.h"

#include <QTextDocument>
#include <QTextTable>

namespace richtext::rtfreader {

int Reader::tableColumns() const
{
    return m_plain ? m_plain->columns() : m_table->columns();
}

void Reader::tableWord(const ControlWord &word)
{
    GroupState &s = state();
    const int param = word.param;
    switch (word.kw) {
    case Kw::Trowd:
        m_rowEdges.clear();
        m_rowCells.clear();
        m_nextCell = CellProps();
        m_rowBorders = false;
        break;
    case Kw::Cellx:
        if (m_rowEdges.size() < size_t(maxTableColumns)) {
            m_rowEdges.push_back(std::clamp(param, 0, 31680));
            m_rowCells.push_back(m_nextCell);
        }
        m_nextCell = CellProps();
        break;
    case Kw::CellMergeFirst:
        m_nextCell.merged = false;
        break;
    case Kw::CellMerged:
        m_nextCell.merged = true;
        break;
    case Kw::CellTop:
        m_nextCell.align = QTextCharFormat::AlignTop;
        break;
    case Kw::CellMiddle:
        m_nextCell.align = QTextCharFormat::AlignMiddle;
        break;
    case Kw::CellBottom:
        m_nextCell.align = QTextCharFormat::AlignBottom;
        break;
    case Kw::Intbl:
        s.para.inTable = true;
        break;
    case Kw::CellBorder:
        m_rowBorders = true;
        break;
    case Kw::Tab:
    case Kw::Cell:
        if (m_inTable && s.dest == Destination::Text)
            nextCell();
        else
            emitChar(u'\t');
        break;
    case Kw::Row:
        if (s.dest != Destination::Text)
            break;
        if (m_inTable) {
            flushRun();
            m_rowEnded = true;
        } else {
            endParagraph();
        }
        break;
    default:
        break;
    }
}

// Text of a paragraph marked \intbl goes into a table: the first such text
// begins it, the first after \row begins the next row, the first without
// \intbl ends the table.
void Reader::syncTable()
{
    if (state().dest != Destination::Text)
        return;
    const bool inTable = state().para.inTable;
    if (inTable && (!m_inTable || m_rowEnded))
        startRow();
    else if (!inTable && m_inTable && m_rowEnded)
        leaveTable();
}

void Reader::startRow()
{
    flushRun();
    std::vector<int> edges = m_rowEdges.empty() ? m_tableEdges : m_rowEdges;
    if (edges.empty())
        edges.push_back(m_page.textWidth());
    if (!m_inTable) {
        m_blockPending = false; // the table follows the paragraph before it
        m_tableEdges = edges;
        m_inTable = true;
        m_tableRow = 0;
    } else {
        ++m_tableRow;
    }
    if (m_plain && m_tableRow == 0) {
        m_plain->insertTable(int(edges.size()));
    } else if (m_plain) {
        m_plain->appendRow();
        if (int(edges.size()) > m_plain->columns() && edges.size() > m_tableEdges.size())
            m_plain->appendColumns(int(edges.size()) - m_plain->columns());
    } else if (m_tableRow == 0) {
        QTextTableFormat format;
        format.setCellPadding(twipsToDocumentUnits(108) / 2);
        format.setCellSpacing(0);
        format.setBorderCollapse(true);
        format.setBorder(m_rowBorders ? 1 : 0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(Qt::black));
        format.setAlignment(Qt::AlignLeft);
        QList<QTextLength> widths;
        int left = 0;
        for (const int edge : edges) {
            widths << QTextLength(QTextLength::FixedLength, twipsToDocumentUnits(std::max(edge - left, 1)));
            left = std::max(left, edge);
        }
        format.setColumnWidthConstraints(widths);
        m_table = m_cursor.insertTable(1, int(edges.size()), format);
    } else {
        m_table->appendRows(1);
        if (int(edges.size()) > m_table->columns() && edges.size() > m_tableEdges.size())
            m_table->appendColumns(int(edges.size()) - m_table->columns());
    }
    // A row with fewer cells than the grid (merged in LibreOffice) spans
    // the grid's columns up to each of its edges.
    m_rowSpans.clear();
    int column = 0;
    const int columns = tableColumns();
    for (size_t i = 0; i < edges.size() && column < columns; ++i) {
        int span = 1;
        while (column + span < columns && size_t(column + span) <= m_tableEdges.size()
               && m_tableEdges[size_t(column + span - 1)] < edges[i] - edgeTolerance)
            ++span;
        if (i + 1 == edges.size())
            span = columns - column;
        if (span > 1 && m_plain)
            m_plain->mergeCells(m_tableRow, column, span);
        else if (span > 1)
            m_table->mergeCells(m_tableRow, column, 1, span);
        m_rowSpans.push_back(span);
        column += span;
    }
    if (!m_rowEdges.empty())
        mergeDown(edges);
    m_tableColumn = 0;
    m_rowCell = 0;
    m_rowEnded = false;
    enterCell(0);
}

// A cell marked as continuing the one above joins it when both cover the
// same columns; a cell's vertical alignment goes to the cell.
void Reader::mergeDown(const std::vector<int> &edges)
{
    if (m_plain) {
        // Plain text keeps only the first row's text of a merged-down cell.
        int column = 0;
        for (size_t i = 0; i < m_rowSpans.size() && i < m_rowCells.size() && i < edges.size(); ++i) {
            if (m_rowCells[i].merged && m_tableRow > 0)
                m_plain->coverCells(m_tableRow, column, m_rowSpans[i]);
            column += m_rowSpans[i];
        }
        return;
    }
    int column = 0;
    for (size_t i = 0; i < m_rowSpans.size() && i < m_rowCells.size() && i < edges.size(); ++i) {
        const int span = m_rowSpans[i];
        const CellProps &props = m_rowCells[i];
        const QTextTableCell above = m_tableRow > 0 ? m_table->cellAt(m_tableRow - 1, column) : QTextTableCell();
        if (props.merged && above.isValid() && above.column() == column && above.columnSpan() == span) {
            m_table->mergeCells(above.row(), column, m_tableRow - above.row() + 1, span);
        } else if (props.align != QTextCharFormat::AlignNormal) {
            QTextTableCell cell = m_table->cellAt(m_tableRow, column);
            QTextCharFormat format = cell.format();
            format.setVerticalAlignment(props.align);
            cell.setFormat(format);
        }
        column += span;
    }
}

// The cursor goes to the cell at the column of the row being filled. A
// place that a cell from above covers keeps its text, empty as written,
// apart from the document.
void Reader::enterCell(int column)
{
    m_blockPending = false;
    m_firstBlock = true;
    if (m_plain) {
        m_plain->moveToCell(m_tableRow, column);
        return;
    }
    const QTextTableCell cell = m_table->cellAt(m_tableRow, column);
    if (cell.row() == m_tableRow) {
        m_cursor = cell.firstCursorPosition();
    } else {
        if (!m_covered)
            m_covered = std::make_unique<QTextDocument>();
        m_cursor = QTextCursor(m_covered.get());
        m_cursor.movePosition(QTextCursor::End);
    }
}

void Reader::nextCell()
{
    ensureBlock();
    flushRun();
    applyParagraphFormat();
    const int span = size_t(m_rowCell) < m_rowSpans.size() ? m_rowSpans[size_t(m_rowCell)] : 1;
    if (m_tableColumn + span >= tableColumns())
        return; // more cells than the row defines: the rest stays in the last
    m_tableColumn += span;
    ++m_rowCell;
    enterCell(m_tableColumn);
}

void Reader::leaveTable()
{
    flushRun();
    if (m_plain) {
        m_plain->leaveTable();
    } else {
        m_cursor = m_table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
    }
    m_table = nullptr;
    m_inTable = false;
    m_rowEnded = false;
    m_blockPending = false;
    m_firstBlock = true;
}

} // namespace richtext::rtfreader
