/*
 * Commands are kept as data here: each Command pairs a name and German help text with a run
 * function that receives the arguments after the name. A run function reports its outcome as an
 * ExitCode, or throws UsageError when the arguments are wrong. The table is constexpr, so every
 * entry must be a constant expression: string literals and the addresses of the run functions
 * declared below. The order of the entries is the order in which they are written.
 */
#pragma once
// The commands of tourbuch-db. Each lives in a unit of its own; main.cpp
// dispatches through the table below, so a new command is one more entry.

#include "common/AppError.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tourbuchdb {

// Exit codes shared by every command.
enum class ExitCode { Ok = 0, Failure = 1, Usage = 2 };

// Wrong arguments: main prints the message and the command's usage, exit 2.
class UsageError : public AppError {
public:
    using AppError::AppError;
};

// One row of the command table. All three strings are literals with static storage, so the table
// needs no construction at run time.
struct Command {
    // The word after the program name that selects this entry. Every name in the table is
    // different.
    const char *name;
    const char *synopsis;    // arguments after the name
    // Option lines inside the text already begin with two spaces of their own, in addition to the
    // indentation main adds.
    const char *description; // German, several lines, indented by main
    // A plain function pointer rather than a wrapper object, so that Command stays a literal type
    // and can sit in the constexpr table.
    ExitCode (*run)(const QStringList &arguments);
};

// Each run function parses its own arguments. runDemo, for example, throws UsageError for an
// unknown option or a second directory, and returns Failure for problems met while working.
ExitCode runDemo(const QStringList &arguments);
ExitCode runCheck(const QStringList &arguments);
ExitCode runFilter(const QStringList &arguments);
ExitCode runExport(const QStringList &arguments);
ExitCode runDump(const QStringList &arguments);
ExitCode runImport(const QStringList &arguments);
ExitCode runRestore(const QStringList &arguments);
ExitCode runSearch(const QStringList &arguments);

// Being inline constexpr, this is one table for the whole program, although every unit that
// includes the header sees the definition. Adjacent literals in an entry are joined by the
// compiler into one string per field.
inline constexpr Command commands[] = {
    {"demo", "VERZEICHNIS [--addresses N] [--seed S]",
     "Legt in VERZEICHNIS (wird bei Bedarf angelegt) eine vollständige Demo-Datenbank an:\n"
     "alle zwölf Tabellendateien mit erfundenen Adressen, Kategorien, Verknüpfungen,\n"
     "Notizen, Studios, Bands und Labels. Überschreibt nie: gibt es dort schon eine der\n"
     "Tabellendateien, bricht der Befehl ab.\n"
     "  --addresses N  Zahl der Adressen, 0 bis 65536 (Vorgabe 300)\n"
     "  --seed S       Startwert des Zufallsgenerators, 0 bis 4294967295 (Vorgabe 1);\n"
     "                 gleicher Startwert, gleiche Daten",
     &runDemo},
    {"check", "VERZEICHNIS",
     "Prüft die Datenbank in VERZEICHNIS: zuerst jede Tabellendatei mit SQLites eigener\n"
     "Prüfung (integrity_check; eine beschädigte Datei wird als \"beschädigt\" gemeldet,\n"
     "ein unterbrochener Schreibvorgang zurückgenommen), dann Spalten und Indizes sowie\n"
     "die Regeln der Adresstabelle (ADRE_ID lückenlos 0 bis N-1, Namen in ID-Folge\n"
     "alphabetisch, ADRE_REF eindeutig und nicht 0) und die Verknüpfungstabellen.\n"
     "Jeder Fehler steht auf einer eigenen Zeile. Verweise von STUD_ID, BAND_ID,\n"
     "LABE_ID ins Leere und ähnliche Auffälligkeiten, mit denen das Programm umgehen\n"
     "kann, erscheinen als \"Hinweis:\" und lassen die Prüfung nicht scheitern.\n"
     "Exit-Status 0 ohne Fehler, sonst 1.",
     &runCheck},
    {"filter", "VERZEICHNIS",
     "Setzt den Filter wie das Programm: liest die Filtereinstellungen aus\n"
     "VERZEICHNIS/Tourbuch.Ini (Abschnitt \"FILTER\"), markiert jede Adresse in ADRE_SEL\n"
     "und gibt aus, wie viele Adressen im Filter sind und wie viele Markierungen\n"
     "sich geändert haben. Ein Fehler lässt alle Markierungen unverändert.",
     &runFilter},
    {"export", "VERZEICHNIS --mode address|text|list|mail-merge [--id N] DATEI",
     "Erzeugt eine Ausgabe des Programms ohne Fenster und speichert sie wie die\n"
     "Druckvorschau; das Format folgt der Endung von DATEI: .RTF (auch ohne Endung),\n"
     ".TXT, .CSV (UTF-8 mit BOM, CR LF), .PDF, .ODT, .HTM.\n"
     "  --mode address     Anschrift der Adresse mit ADRE_ID N (--id N)\n"
     "  --mode text        ganzer Text der Adresse mit ADRE_ID N (--id N)\n"
     "  --mode list        alle Adressen im Filter (ADRE_SEL = 1), Tabulatorliste\n"
     "  --mode mail-merge  alle Adressen im Filter als Serienbrief-Liste (\";\")\n"
     "Die Ränder stammen aus VERZEICHNIS/Tourbuch.Ini (Abschnitt \"DRUCKER\").",
     &runExport},
    {"dump", "VERZEICHNIS ARBEITSMAPPE.xlsx|CSV-ORDNER",
     "Schreibt die Datenbank in VERZEICHNIS als Arbeitsmappe, wenn das Ziel auf .xlsx\n"
     "endet: ein Blatt je Tabelle (adressen, adresstypen, grossraeume, stilrichtungen,\n"
     "lokaltypen, studios, bands, labels), jede Zelle als Text, so dass Postleitzahlen\n"
     "ihre führende Null behalten und nichts als Formel gilt. Sonst als CSV-Dateien\n"
     "(UTF-8, Trennzeichen \";\") in CSV-ORDNER: adressen.csv, adresstypen.csv, ...\n"
     "labels.csv; dort bekommt ein Feld, das mit =, +, - oder @ beginnt, einen Apostroph\n"
     "davor, damit Tabellenprogramme es nicht als Formel auswerten; import nimmt ihn\n"
     "wieder weg. Bilder im Ordner bilder, lange Beschreibungen und solche mit Bild im\n"
     "Ordner beschreibungen neben der Arbeitsmappe oder in CSV-ORDNER.\n"
     "Überschreibt nie: gibt es eine dieser Dateien schon, bricht der Befehl ab.",
     &runDump},
    {"import", "ARBEITSMAPPE.xlsx|CSV-ORDNER VERZEICHNIS [--prefer csv|database] [--dry-run]",
     "Legt die Datenbank in VERZEICHNIS aus der Arbeitsmappe (auch so, wie LibreOffice\n"
     "oder Excel sie speichern) oder aus den CSV-Dateien an oder bringt sie auf deren\n"
     "Stand. Notizen, Kategorienauswahl und geänderte Beschreibungen bleiben\n"
     "erhalten; alles oder nichts: ein Fehler lässt VERZEICHNIS unverändert.\n"
     "  --prefer csv|database  bei einer Beschreibung, die in der Datenbank und in der\n"
     "                         Arbeitsmappe oder CSV-Datei geändert wurde, gilt diese\n"
     "                         Seite (Vorgabe database)\n"
     "  --dry-run              zeigt nur, was sich ändern würde",
     &runImport},
    {"restore", "VERZEICHNIS SICHERUNG",
     "Spielt die Sicherung SICHERUNG (ein Ordnername aus VERZEICHNIS/Sicherung, wie\n"
     "\"tourbuch-db check\" sie auflistet) zurück: alle zwölf Tabellendateien auf einmal,\n"
     "alles oder nichts. Das Programm darf dabei nicht laufen. Die Sicherungen macht\n"
     "das Programm nach einem Lauf mit Änderungen höchstens einmal am Tag und\n"
     "tourbuch-db import vor jedem Einlesen; je Art bleiben die neuesten sieben.",
     &runRestore},
    {"search", "VERZEICHNIS WÖRTER... [--limit N]",
     "Sucht wie das Suchfenster des Programms Adressen, in deren Name, Zusatz, Straße,\n"
     "Ort, Beschreibung oder Notiz jedes der WÖRTER vorkommt, auch als Teil eines Wortes;\n"
     "Groß- und Kleinschreibung, Umlaute (ä = ae = a), ß (= ss) und Akzente zählen nicht,\n"
     "Wörter unter drei Buchstaben werden übergangen. Gibt je Treffer eine Zeile aus,\n"
     "die besten zuerst: ADRE_ID, Tabulator, Name, Tabulator, wo die Wörter stehen\n"
     "(Name, Beschreibung, Notiz). Der Suchindex VERZEICHNIS/Tourbuch.idx wird bei\n"
     "Bedarf angelegt oder erneuert. Exit-Status 0 auch ohne Treffer.\n"
     "  --limit N  höchstens N Treffer (Vorgabe 50, 0 für alle)",
     &runSearch},
};

} // namespace tourbuchdb
