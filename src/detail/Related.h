#pragma once
// The studio or band related to an address, as the text and picture windows
// show it: which table and fields hold its name, text and picture.

#include <QString>

enum class RelatedKind { Studio, Band };

struct RelatedNames {
    QString windowTable; // the name the windows open it by
    QString index;
    QString nameField;
    QString textField;
    QString pictureField;
    QString captionField;
};

inline RelatedNames relatedNames(RelatedKind kind)
{
    if (kind == RelatedKind::Studio)
        return {QStringLiteral("STUD.FFD"),  QStringLiteral("ST_ID"),      QStringLiteral("STUD_NAME"),
                QStringLiteral("STUD_TEXT"), QStringLiteral("STUD_BILD1"), QStringLiteral("STUD_TEXT1")};
    return {QStringLiteral("BAND.FFD"),  QStringLiteral("BA_ID"),      QStringLiteral("BAND_NAME"),
            QStringLiteral("BAND_TEXT"), QStringLiteral("BAND_BILD1"), QStringLiteral("BAND_TEXT1")};
}
