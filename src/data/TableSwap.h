#pragma once
// Replaces the table files of a program directory with new ones as one
// step. The new files wait in a work folder inside the directory; a plan
// written there before the first rename is the journal: should the process
// die half-way, the next one to take the directory (the program, every
// tourbuch-db command) finds the plan and puts the old files back, or,
// when every file was already in place, only clears the work folder.
// Readers thus see all old files or all new ones, never a mix.

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>

namespace data {

class TableSwap {
public:
    // ".tourbuch-import-": work folders start with it.
    static QString workFolderPrefix();

    // Moves `files` from `work` into `directory`, each old one into the work
    // folder's "alt" first. On a failed rename everything moved is moved
    // back and DatabaseError is thrown. Either way the work folder is
    // removed. Call it under the directory lock, with every new file written.
    static void replace(const QDir &directory, const QDir &work, const QStringList &files);

    // In rising weight: of several work folders the weightiest is reported.
    enum class Outcome { Nothing, Discarded, Finished, Undone };
    struct Recovery {
        Outcome outcome = Outcome::Nothing;
        QString message; // one German line, empty for Nothing
    };

    // Finishes or undoes every interrupted swap in `directory` and removes
    // the work folders left over. Call it under the directory lock, before
    // any table file is opened. Throws DatabaseError when an old file
    // cannot be put back.
    static Recovery recover(const QDir &directory);

    // Whether a work folder is there: an import is running (when another
    // process holds the lock) or was interrupted.
    static bool pending(const QDir &directory);

    // For tests: called before each step of replace (0, 1, 2, ...). A hook
    // that throws stops the swap at that step as a killed process would:
    // nothing is moved back, nothing removed.
    static void setStepHook(std::function<void(int step)> hook);
};

} // namespace data
