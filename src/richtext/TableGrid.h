#pragma once
// The places of a table's grid that hold no text of their own, for writers
// of formats that spell out every row and every place of a row (RTF, ODT):
// a cell merged down from a row above still takes its place in each row.

#include <QTextTable>
#include <vector>

namespace richtext {

struct GridStep {
    enum Kind { RowBegin, Covered, RowEnd };
    Kind kind;
    int row;
    int columns; // for Covered: the columns the cell from above covers here
};

// The steps from the end of `after` (null: from the table's beginning) to the next cell of the grid that begins in its
// own row, in reading order. Reaches the table's end when the last step is the last row's RowEnd.
inline std::vector<GridStep> gridStepsAfter(const QTextTable &table, const QTextTableCell *after)
{
    std::vector<GridStep> steps;
    int row = after ? after->row() : 0;
    int column = after ? after->column() + after->columnSpan() : 0;
    bool begun = after != nullptr;
    while (row < table.rows()) {
        if (column >= table.columns()) {
            steps.push_back({GridStep::RowEnd, row, 0});
            ++row;
            column = 0;
            begun = false;
            continue;
        }
        if (!begun) {
            steps.push_back({GridStep::RowBegin, row, 0});
            begun = true;
        }
        const QTextTableCell here = table.cellAt(row, column);
        if (!here.isValid() || here.row() == row)
            break;
        steps.push_back({GridStep::Covered, row, here.column() + here.columnSpan() - column});
        column = here.column() + here.columnSpan();
    }
    return steps;
}

} // namespace richtext
