#pragma once
// Writes a QTextDocument as an OpenDocument text file (.odt) with its page
// size and margins, fonts, paragraph and character formats, tab stops, line
// breaks and pictures. Lists and tables are written the way the RTF writer
// writes them: as the text they show.

#include <QByteArray>

class QTextDocument;

namespace richtext {

QByteArray writeOdt(const QTextDocument &document);

} // namespace richtext
