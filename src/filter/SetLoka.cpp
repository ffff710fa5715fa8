/*
 * Builds the configuration that turns the shared category dialog into the chooser for the LOKA
 * table: table, fields, SEL index, texts and the settings section for its placement, with a
 * slightly wider layout.
 */
#include "SetLoka.h"

namespace {

CategoryDialogConfig setLokaConfig()
{
    CategoryDialogConfig config;
    config.table = QStringLiteral("LOKA");
    config.idField = QStringLiteral("LOKA_ID");
    config.nameField = QStringLiteral("LOKA_NAME");
    config.selField = QStringLiteral("LOKA_SEL");
    config.selIndex = QStringLiteral("LO_SEL");
    config.caption = QStringLiteral("Lokaltypen wählen");
    config.hintSelOne = QStringLiteral("Ein Lokaltyp in die Auswahl \"Anzeigen\"");
    config.hintSelAll = QStringLiteral("Alle Lokaltypen in die Auswahl \"Anzeigen\"");
    config.hintUnselAll = QStringLiteral("Alle Lokaltypen in die Auswahl \"Nicht Anzeigen\"");
    config.hintUnselOne = QStringLiteral("Ein Lokaltyp in die Auswahl \"Nicht Anzeigen\"");
    config.emptyMessage = QStringLiteral("Mind. ein Lokaltyp muß ausgewählt werden");
    config.section = QStringLiteral("LOKALTYPEN");
    // Six pixels wider than the 494 the config starts with, and the move buttons sit three pixels
    // further right (212 instead of 209); heights and tops stay unchanged.
    config.clientWidth = 500;
    config.buttonLeft = 212;
    return config;
}

} // namespace

TfrmSetLoka::TfrmSetLoka(QWidget *parent) : CategoryDialog(setLokaConfig(), parent)
{
    setObjectName(QStringLiteral("frmSetLoka"));
}
