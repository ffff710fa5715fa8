/*
 * Maps FilterSettings to the FILTER section of the settings file and back, and names that file
 * inside a program directory. Reading starts from a default-constructed FilterSettings, so each
 * key that is missing or unparsable keeps its default. Writing only changes the caller's IniBatch,
 * which the caller must commit before anything reaches the disk. Both directions use the same
 * seven key names, so a write followed by a read gives the same values back.
 */
#include "app/FilterSettings.h"

#include "app/IniFile.h"

#include <QDir>
#include <QString>

namespace {

const QString SectionFilter = QStringLiteral("FILTER");

} // namespace

FilterSettings readFilterSettings(const IniBatch &ini)
{
    const FilterSettings defaults;
    FilterSettings s;
    // readBool counts any integer but 0 as true, so "2" reads as true; text that is no integer
    // keeps the default.
    s.allATyp = ini.readBool(SectionFilter, QStringLiteral("Alle Adresstypen"), defaults.allATyp);
    s.allRaum = ini.readBool(SectionFilter, QStringLiteral("Alle Grossraeume"), defaults.allRaum);
    s.allStil = ini.readBool(SectionFilter, QStringLiteral("Alle Stilrichtungen"), defaults.allStil);
    s.allLoka = ini.readBool(SectionFilter, QStringLiteral("Alle Lokaltypen"), defaults.allLoka);
    s.allPLZ = ini.readBool(SectionFilter, QStringLiteral("Alle PLZ"), defaults.allPLZ);
    s.plzFrom = ini.readInteger(SectionFilter, QStringLiteral("PLZ von"), defaults.plzFrom);
    s.plzTo = ini.readInteger(SectionFilter, QStringLiteral("PLZ bis"), defaults.plzTo);
    return s;
}

void writeFilterSettings(IniBatch &ini, const FilterSettings &s)
{
    ini.writeBool(SectionFilter, QStringLiteral("Alle Adresstypen"), s.allATyp);
    ini.writeBool(SectionFilter, QStringLiteral("Alle Grossraeume"), s.allRaum);
    ini.writeBool(SectionFilter, QStringLiteral("Alle Stilrichtungen"), s.allStil);
    ini.writeBool(SectionFilter, QStringLiteral("Alle Lokaltypen"), s.allLoka);
    ini.writeBool(SectionFilter, QStringLiteral("Alle PLZ"), s.allPLZ);
    ini.writeInteger(SectionFilter, QStringLiteral("PLZ von"), s.plzFrom);
    ini.writeInteger(SectionFilter, QStringLiteral("PLZ bis"), s.plzTo);
}

QString settingsFileIn(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("Tourbuch.Ini"));
}
