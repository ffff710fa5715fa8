#pragma once
// The folder of CSV files that dump writes and import reads.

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

inline QStringList allFiles()
{
    return {addressFile, typeFile, regionFile, styleFile, venueTypeFile, studioFile, bandFile, labelFile};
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
