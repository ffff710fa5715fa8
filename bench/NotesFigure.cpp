// Moving through the list with the notes window open against the same moves
// with it closed: the window looks up a note at every step and offers an
// empty one where there is none, but must not slow the list down.

#include "Figures.h"

#include "app/Globals.h"
#include "data/Table.h"
#include "detail/Notes.h"
#include "mainwin/TourbuchMain.h"

#include <QCoreApplication>
#include <algorithm>

namespace bench {

namespace {

int storedNotes()
{
    data::Table notes;
    notes.setTableName(QStringLiteral("NOTE"));
    notes.open();
    return notes.recordCount();
}

} // namespace

std::vector<Row> moveWithNotesFigure(const Context &context)
{
    constexpr int Steps = 1000;
    TfrmMain window;
    window.show();
    settle();
    const int notesBefore = storedNotes();
    const int steps = std::min(Steps, context.addresses - 1);
    // Key by key as the user moves down the list: each step is shown.
    const auto walk = [&] {
        for (int i = 0; i < steps; ++i) {
            window.tblAdre().next();
            QCoreApplication::processEvents();
        }
    };
    bool followed = true;
    const PairTimes times = timePair(
        context.rounds,
        [&] {
            window.tblAdre().first();
            window.pbNotizenClick();
            settle();
        },
        [&] {
            walk();
            followed = followed
                       && window.frmNotes()->reference()
                              == window.tblAdre().fieldByName(QStringLiteral("ADRE_REF")).asInteger();
        },
        [&] {
            if (window.frmNotes())
                window.frmNotes()->hide();
            window.tblAdre().first();
            settle();
        },
        walk);
    Row row = ratioRow(QStringLiteral("move with notes"), QStringLiteral("ms"), times, 1.1);
    if (!followed)
        row.failures << QStringLiteral("the notes window did not follow the list");
    window.destroyNotesWindow();
    if (const int notesAfter = storedNotes(); notesAfter != notesBefore)
        row.failures << QStringLiteral("moving stored %1 empty notes").arg(notesAfter - notesBefore);
    window.hide();
    return {row};
}

} // namespace bench
