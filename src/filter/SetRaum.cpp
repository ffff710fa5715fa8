/*
 * Builds the configuration that turns the shared category dialog into the chooser for the RAUM
 * table: table, fields, SEL index, texts and placement section, with its layout raised a little.
 */
#include "SetRaum.h"

namespace {

CategoryDialogConfig setRaumConfig()
{
    CategoryDialogConfig config;
    config.table = QStringLiteral("RAUM");
    config.idField = QStringLiteral("RAUM_ID");
    config.nameField = QStringLiteral("RAUM_NAME");
    config.selField = QStringLiteral("RAUM_SEL");
    config.selIndex = QStringLiteral("RA_SEL");
    config.caption = QStringLiteral("Großräume wählen");
    config.hintSelOne = QStringLiteral("Ein Großraum in die Auswahl \"Anzeigen\"");
    config.hintSelAll = QStringLiteral("Alle Großräume in die Auswahl \"Anzeigen\"");
    config.hintUnselAll = QStringLiteral("Alle Großräume in die Auswahl \"Nicht Anzeigen\"");
    config.hintUnselOne = QStringLiteral("Ein Großraum in die Auswahl \"Nicht Anzeigen\"");
    config.emptyMessage = QStringLiteral("Mind. ein Großraum muß ausgewählt werden");
    config.section = QStringLiteral("GROSSRAEUME");
    // Heading, lists and buttons all move up by 5 pixels: heading 14 to 9, lists 36 to 31, and
    // button tops 74, 103, 133, 162 to 69, 98, 128, 157; the buttons also move one pixel right, to
    // 210.
    config.headingTop = 9;
    config.gridTop = 31;
    config.buttonLeft = 210;
    config.buttonTops[0] = 69;
    config.buttonTops[1] = 98;
    config.buttonTops[2] = 128;
    config.buttonTops[3] = 157;
    return config;
}

} // namespace

TfrmSetRaum::TfrmSetRaum(QWidget *parent) : CategoryDialog(setRaumConfig(), parent)
{
    setObjectName(QStringLiteral("frmSetRaum"));
}
