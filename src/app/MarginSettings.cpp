/*
 * Maps the four page margins to integer keys of the "DRUCKER" section. Reads and writes go through
 * one IniBatch, so all four keys cost a single pass over the settings file.
 */
#include "app/MarginSettings.h"

#include "app/IniFile.h"

#include <QString>

namespace {

const QString SectionPrinter = QStringLiteral("DRUCKER");

} // namespace

MarginSettings readMarginSettings(const IniBatch &ini)
{
    // A default-constructed MarginSettings supplies 5 for any key that is missing or not a valid
    // integer, so a fresh file gives 5 on every side.
    const MarginSettings defaults;
    MarginSettings m;
    m.left = ini.readInteger(SectionPrinter, QStringLiteral("Rand links"), defaults.left);
    m.right = ini.readInteger(SectionPrinter, QStringLiteral("Rand rechts"), defaults.right);
    m.top = ini.readInteger(SectionPrinter, QStringLiteral("Rand oben"), defaults.top);
    m.bottom = ini.readInteger(SectionPrinter, QStringLiteral("Rand unten"), defaults.bottom);
    return m;
}

// This only changes the batch in memory; the caller's commit() stores the four values.
void writeMarginSettings(IniBatch &ini, const MarginSettings &m)
{
    ini.writeInteger(SectionPrinter, QStringLiteral("Rand links"), m.left);
    ini.writeInteger(SectionPrinter, QStringLiteral("Rand rechts"), m.right);
    ini.writeInteger(SectionPrinter, QStringLiteral("Rand oben"), m.top);
    ini.writeInteger(SectionPrinter, QStringLiteral("Rand unten"), m.bottom);
}
