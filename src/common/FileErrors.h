#pragma once
// One German wording for every failed file write of the program (exports,
// the preview's save, notes saved as files, the settings): the cause is
// read from the file system itself where it can be, since the error text
// Qt passes on is English and, after a failed commit, often "Unknown error".

#include <QString>

namespace common {

enum class FileProblem { DiskFull, ReadOnlyFileSystem, NoPermission, IsDirectory, NoFolder, Other };

// Why writing `path` failed; `systemErrno` is the error number seen, if
// any (0 when unknown).
FileProblem fileProblem(const QString &path, int systemErrno);

// The cause as a German sentence: "Der Datenträger ist voll." ...
QString fileProblemText(FileProblem problem);

// "Die Datei „…“ kann nicht geschrieben werden: Der Datenträger ist voll."
QString writeFailedMessage(const QString &path, int systemErrno = 0);

} // namespace common
