#pragma once
// The tables that dump writes and import reads, their columns, and the
// folders beside them. A folder of CSV files holds each table as a file
// named like the constants below ("adressen.csv"); a workbook holds each as
// a sheet named like the file without ".csv" ("adressen"): the names a user
// of the CSV folder knows, without an ending that means nothing in a
// workbook. tableName() goes from one to the other.

#include <QString>
#include <QStringList>

namespace transfer {

inline const QString addressFile = QStringLiteral("adressen.csv");
inline const QString typeFile = QStringLiteral("adresstypen.csv");
inline const QString regionFile = QStringLiteral("grossraeume.csv");
inline const QString styleFile = QStringLiteral("stilrichtungen.csv");
inline const QString venueTypeFile = QStringLiteral("lokaltypen.csv");
inline const QString studioFile = QStringLiteral("studios.csv");
inline const QString bandFile = QStringLiteral("bands.csv");
inline const QString labelFile = QStringLiteral("labels.csv");
inline const QString pictureFolder = QStringLiteral("bilder");
inline const QString csvSuffix = QStringLiteral(".csv");

inline QStringList allFiles()
{
    return {addressFile, typeFile, regionFile, styleFile, venueTypeFile, studioFile, bandFile, labelFile};
}

// "adressen.csv" -> "adressen": the table's name, and the sheet's in a workbook.
inline QString tableName(const QString &csvFile)
{
    return csvFile.endsWith(csvSuffix) ? csvFile.chopped(csvSuffix.size()) : csvFile;
}

// "adressen", "adresstypen", ...: every table, in the order dump writes them.
inline QStringList tableNames()
{
    QStringList names;
    for (const QString &file : allFiles())
        names << tableName(file);
    return names;
}

// Columns of adressen.csv, in the order dump writes them.
enum AddressColumn {
    ColRef,
    ColName,
    ColAddition,
    ColStreet,
    ColCountry,
    ColPostalCode,
    ColTown,
    ColPhone,
    ColFax,
    ColType,
    ColRegions,
    ColStyles,
    ColVenueTypes,
    ColStudio,
    ColBand,
    ColLabel,
    ColMemo,
    AddressColumnCount
};
inline QStringList addressHeader()
{
    return {QStringLiteral("Referenz"),   QStringLiteral("Name"),        QStringLiteral("Zusatz"),
            QStringLiteral("Straße"),     QStringLiteral("Land"),        QStringLiteral("PLZ"),
            QStringLiteral("Ort"),        QStringLiteral("Telefon"),     QStringLiteral("Fax"),
            QStringLiteral("Adresstyp"),  QStringLiteral("Großräume"),   QStringLiteral("Stilrichtungen"),
            QStringLiteral("Lokaltypen"), QStringLiteral("Studio"),      QStringLiteral("Band"),
            QStringLiteral("Label"),      QStringLiteral("Beschreibung")};
}

// Category files and labels.csv: number and name.
enum NamedColumn { ColNumber, ColEntryName, NamedColumnCount };
inline QStringList namedHeader()
{
    return {QStringLiteral("Nummer"), QStringLiteral("Name")};
}

// studios.csv and bands.csv.
enum RelatedColumn { ColRelNumber, ColRelName, ColRelText, ColRelPicture, ColRelCaption, RelatedColumnCount };
inline QStringList relatedHeader()
{
    return {QStringLiteral("Nummer"), QStringLiteral("Name"), QStringLiteral("Text"), QStringLiteral("Bild"),
            QStringLiteral("Bildunterschrift")};
}

// Several names in one field: "Rock | Jazz".
inline const QString listSeparator = QStringLiteral(" | ");
inline constexpr QChar listSplit = QLatin1Char('|');

} // namespace transfer
