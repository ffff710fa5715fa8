/*
 * Invents a complete database in memory for the demo command. Every random value comes from one
 * Random seeded once, so the result follows a fixed sequence of draws. make first builds the
 * category and region tables and copies the styles into m_styles, which name and band texts read.
 * It then creates studios, bands and labels. Next it builds each address in turn: type, town,
 * unique name, addition, contact, links and an RTF description. Finally it ties addresses to
 * studios, bands and labels, renames until every name differs under data::compareNames, numbers
 * the addresses in that order with shuffled references, and attaches notes by reference.
 */
#include "DemoData.h"

#include "DemoPictures.h"
#include "Random.h"
#include "transfer/RtfText.h"

#include "data/NameOrder.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <numeric>

namespace tourbuchdb {

using transfer::AddressEntry;
using transfer::CategoryEntry;
using transfer::NoteEntry;
using transfer::RelatedEntry;
using transfer::RtfText;

namespace {

// --- word lists ---

struct Town {
    const char *name;
    const char *country; // ADRE_LAND
    // Bounds handed to Random::between for the postal code. fillContact pads German codes to five
    // digits, so Leipzig's 4103 is written "04103".
    int postalFrom, postalTo;
    const char *areaCode;
    int region; // RAUM_ID of its metropolitan region
};

// Each region number is a position in regionNames plus one: Berlin's 1 is regionNames[0], and 21
// is the last entry. fillLinks pushes these numbers as region ids without checking them.
const Town towns[] = {
    {"Berlin", "D", 10115, 14199, "030", 1},
    {"Potsdam", "D", 14467, 14482, "0331", 1},
    {"Hamburg", "D", 20095, 22769, "040", 2},
    {"Lüneburg", "D", 21335, 21397, "04131", 2},
    {"Norderstedt", "D", 22844, 22851, "040", 2},
    {"München", "D", 80331, 81929, "089", 3},
    {"Freising", "D", 85354, 85356, "08161", 3},
    {"Augsburg", "D", 86150, 86199, "0821", 3},
    {"Köln", "D", 50667, 51149, "0221", 4},
    {"Bonn", "D", 53111, 53229, "0228", 4},
    {"Frankfurt am Main", "D", 60306, 60599, "069", 5},
    {"Offenbach am Main", "D", 63065, 63075, "069", 5},
    {"Wiesbaden", "D", 65183, 65207, "0611", 5},
    {"Darmstadt", "D", 64283, 64297, "06151", 5},
    {"Stuttgart", "D", 70173, 70629, "0711", 6},
    {"Tübingen", "D", 72070, 72076, "07071", 6},
    {"Esslingen am Neckar", "D", 73728, 73734, "0711", 6},
    {"Essen", "D", 45127, 45359, "0201", 7},
    {"Bochum", "D", 44787, 44894, "0234", 7},
    {"Dortmund", "D", 44135, 44388, "0231", 7},
    {"Duisburg", "D", 47051, 47279, "0203", 7},
    {"Düsseldorf", "D", 40210, 40629, "0211", 8},
    {"Neuss", "D", 41460, 41472, "02131", 8},
    {"Leipzig", "D", 4103, 4357, "0341", 9},
    {"Halle (Saale)", "D", 6108, 6132, "0345", 9},
    {"Dresden", "D", 1067, 1328, "0351", 10},
    {"Hannover", "D", 30159, 30669, "0511", 11},
    {"Hildesheim", "D", 31134, 31141, "05121", 11},
    {"Bremen", "D", 28195, 28779, "0421", 12},
    {"Oldenburg", "D", 26121, 26135, "0441", 12},
    {"Nürnberg", "D", 90402, 90491, "0911", 13},
    {"Erlangen", "D", 91052, 91058, "09131", 13},
    {"Fürth", "D", 90762, 90768, "0911", 13},
    {"Mannheim", "D", 68159, 68309, "0621", 14},
    {"Heidelberg", "D", 69115, 69126, "06221", 14},
    {"Ludwigshafen am Rhein", "D", 67059, 67071, "0621", 14},
    {"Freiburg im Breisgau", "D", 79098, 79117, "0761", 15},
    {"Lörrach", "D", 79539, 79541, "07621", 15},
    {"Wien", "A", 1010, 1230, "01", 16},
    {"Mödling", "A", 2340, 2340, "02236", 16},
    {"Klosterneuburg", "A", 3400, 3400, "02243", 16},
    {"Graz", "A", 8010, 8054, "0316", 17},
    {"Salzburg", "A", 5020, 5026, "0662", 18},
    {"Hallein", "A", 5400, 5400, "06245", 18},
    {"Zürich", "CH", 8001, 8057, "044", 19},
    {"Winterthur", "CH", 8400, 8411, "052", 19},
    {"Basel", "CH", 4001, 4059, "061", 20},
    {"Bern", "CH", 3003, 3027, "031", 21},
    {"Biel/Bienne", "CH", 2500, 2505, "032", 21},
};

// make numbers these names from 1 in this order, then clears the selection of index 16, which is
// "Großraum Graz". Reordering the list shifts both the ids the towns point to and that index.
const char *const regionNames[] = {
    "Großraum Berlin",
    "Großraum Hamburg",
    "Großraum München",
    "Großraum Köln/Bonn",
    "Großraum Frankfurt/Rhein-Main",
    "Großraum Stuttgart",
    "Ruhrgebiet",
    "Großraum Düsseldorf",
    "Großraum Leipzig/Halle",
    "Großraum Dresden",
    "Großraum Hannover",
    "Großraum Bremen",
    "Großraum Nürnberg",
    "Rhein-Neckar",
    "Großraum Freiburg",
    "Großraum Wien",
    "Großraum Graz",
    "Großraum Salzburg",
    "Großraum Zürich",
    "Großraum Basel",
    "Großraum Bern",
};

// An entry's position in its array plus one becomes its category id. sel is copied unchanged as
// the initial selection flag.
struct CategorySeed {
    const char *name;
    int sel;
};

const CategorySeed typeSeeds[] = {
    {"Veranstalter", 1}, {"Medien", 1},    {"Club / Lokal", 1}, {"Festival", 1},
    {"Agentur", 1},      {"Kulturamt", 0}, {"Plattenfirma", 1},
};
// Weights of the address types 1..7 in percent.
const int typeWeights[] = {28, 8, 36, 12, 9, 4, 3};

const CategorySeed styleSeeds[] = {
    {"Rock", 1},        {"Pop", 1},      {"Jazz", 1},         {"Blues", 1},      {"Folk", 1},
    {"Metal", 1},       {"Punk", 1},     {"Liedermacher", 1}, {"Weltmusik", 1},  {"Klassik", 1},
    {"Country", 1},     {"Reggae", 1},   {"Hip-Hop", 1},      {"Elektronik", 1}, {"Indie", 1},
    {"Soul / Funk", 1}, {"Schlager", 0}, {"Volksmusik", 0},   {"Gospel", 1},     {"Swing", 1},
};

const CategorySeed venueSeeds[] = {
    {"Kneipe", 1},        {"Club", 1},          {"Halle", 1}, {"Open Air", 1}, {"Theater", 1},
    {"Jugendzentrum", 1}, {"Kulturzentrum", 1}, {"Café", 1},  {"Kirche", 0},   {"Zelt", 1},
};

enum class Gender { Masculine, Feminine, Neuter };

// gender chooses the adjective ending, and for animals also "Zum" or "Zur". venueType is a
// position in venueSeeds plus one: for example, 2 is "Club" and 7 is "Kulturzentrum".
struct Noun {
    const char *word;
    Gender gender;
    int venueType; // LOKA_ID it suggests, 0 = none
};

using G = Gender;

const Noun placeNouns[] = {
    {"Keller", G::Masculine, 2},  {"Kneipe", G::Feminine, 1},    {"Club", G::Masculine, 2},
    {"Halle", G::Feminine, 3},    {"Bühne", G::Feminine, 0},     {"Werkstatt", G::Feminine, 7},
    {"Fabrik", G::Feminine, 7},   {"Mühle", G::Feminine, 7},     {"Scheune", G::Feminine, 0},
    {"Garage", G::Feminine, 2},   {"Kantine", G::Feminine, 1},   {"Saal", G::Masculine, 3},
    {"Hafen", G::Masculine, 0},   {"Bahnhof", G::Masculine, 7},  {"Speicher", G::Masculine, 3},
    {"Brauerei", G::Feminine, 1}, {"Mälzerei", G::Feminine, 7},  {"Schlachthof", G::Masculine, 7},
    {"Zeche", G::Feminine, 3},    {"Schuppen", G::Masculine, 2}, {"Wirtshaus", G::Neuter, 1},
    {"Ballhaus", G::Neuter, 3},   {"Kesselhaus", G::Neuter, 3},  {"Lokschuppen", G::Masculine, 3},
    {"Gießerei", G::Feminine, 7}, {"Weberei", G::Feminine, 7},   {"Zollhaus", G::Neuter, 7},
    {"Theater", G::Neuter, 5},    {"Kino", G::Neuter, 5},        {"Café", G::Neuter, 8},
    {"Kontor", G::Neuter, 2},     {"Depot", G::Neuter, 3},       {"Stellwerk", G::Neuter, 2},
    {"Pumpwerk", G::Neuter, 7},   {"Sudhaus", G::Neuter, 1},     {"Eck", G::Neuter, 1},
};

// Animals keep venue type 0 because clubName's inn pattern sets the venue hint itself.
const Noun animals[] = {
    {"Hirsch", G::Masculine, 0}, {"Adler", G::Masculine, 0}, {"Stier", G::Masculine, 0}, {"Fuchs", G::Masculine, 0},
    {"Esel", G::Masculine, 0},   {"Biber", G::Masculine, 0}, {"Kater", G::Masculine, 0}, {"Hahn", G::Masculine, 0},
    {"Katze", G::Feminine, 0},   {"Eule", G::Feminine, 0},   {"Gans", G::Feminine, 0},   {"Taube", G::Feminine, 0},
    {"Ente", G::Feminine, 0},    {"Krähe", G::Feminine, 0},  {"Lamm", G::Neuter, 0},     {"Pferd", G::Neuter, 0},
    {"Krokodil", G::Neuter, 0},  {"Kamel", G::Neuter, 0},    {"Walross", G::Neuter, 0},
};

// Stems carry no ending. adjective adds the strong ending; the inn pattern and the band names add
// "en" instead, as in "Zum Roten Hirsch".
const char *const adjectiveStems[] = {
    "Alt",    "Neu",    "Rot",    "Blau",  "Grün", "Schwarz",  "Weiß",     "Groß", "Klein",
    "Wild",   "Schräg", "Laut",   "Krumm", "Bunt", "Golden",   "Rostig",   "Heiß", "Kalt",
    "Lustig", "Wach",   "Schief", "Still", "Hell", "Fröhlich", "Verrückt",
};

struct StyleWord {
    const char *word;
    int style; // STIL_ID it stands for, 0 = none
};

// The ids are positions in styleSeeds plus one: for example, 3 is "Jazz", 8 is "Liedermacher" and
// 16 is "Soul / Funk". 0 marks a word that names no style, which fillLinks skips.
const StyleWord styleWords[] = {
    {"Jazz", 3},    {"Blues", 4}, {"Rock", 1},   {"Folk", 5},    {"Punk", 7},
    {"Metal", 6},   {"Soul", 16}, {"Swing", 20}, {"Reggae", 12}, {"Lieder", 8},
    {"Gospel", 19}, {"Pop", 2},   {"Musik", 0},  {"Kultur", 0},  {"Kleinkunst", 0},
};

const char *const surnames[] = {
    "Müller",   "Schmidt",    "Schneider", "Fischer", "Weber",    "Meyer",    "Wagner",    "Becker",      "Schulz",
    "Hoffmann", "Schäfer",    "Koch",      "Bauer",   "Richter",  "Klein",    "Wolf",      "Schröder",    "Neumann",
    "Schwarz",  "Zimmermann", "Braun",     "Krüger",  "Hartmann", "Lange",    "Werner",    "Schmitz",     "Krause",
    "Lehmann",  "Köhler",     "Herrmann",  "König",   "Walter",   "Huber",    "Kaiser",    "Fuchs",       "Peters",
    "Scholz",   "Möller",     "Weiß",      "Jung",    "Hahn",     "Vogel",    "Friedrich", "Keller",      "Günther",
    "Berger",   "Winkler",    "Roth",      "Lorenz",  "Baumann",  "Albrecht", "Schuster",  "Ludwig",      "Böhm",
    "Winter",   "Krämer",     "Jäger",     "Sommer",  "Groß",     "Seidel",   "Brandt",    "Haas",        "Graf",
    "Ziegler",  "Kühn",       "Engel",     "Horn",    "Bergmann", "Voigt",    "Pfeiffer",  "Gruber",      "Steiner",
    "Moser",    "Hofer",      "Leitner",   "Brunner", "Egger",    "Gerber",   "Widmer",    "Baumgartner",
};

const char *const firstNames[] = {
    "Anna",    "Jens",   "Petra",  "Michael", "Ute",    "Stefan", "Sabine",  "Thomas",  "Claudia",
    "Ralf",    "Birgit", "Jürgen", "Katrin",  "Uwe",    "Heike",  "Andreas", "Susanne", "Frank",
    "Martina", "Björn",  "Jörg",   "Dörte",   "Günter", "Renée",  "Özlem",   "Lukas",   "Käthe",
};

const char *const acronyms[] = {"AJZ", "JUZ", "KFZ", "KuBa", "E-Werk", "KuFa", "MuK", "UJZ", "KiK", "SUB", "ZAKK"};

const char *const mediaWords[] = {
    "Klangwelt", "Tonspur",        "Nachtschwärmer", "Lautsprecher", "Taktstock", "Bühnenrand",    "Backstage",
    "Hallraum",  "Notenschlüssel", "Saitensprung",   "Gehörgang",    "Ohrwurm",   "Plattenteller", "Nachtfalter",
    "Feedback",  "Leisetreter",    "Querklang",      "Tonleiter",    "Dreiklang", "Fernweh",       "Rückkopplung",
};

const char *const festivalWords[] = {"Wach", "Lärm", "Matsch", "Sonne", "Regen", "Musik", "Krach", "Wahnsinn"};
const char *const festivalPlacesIm[] = {"Park", "Hof", "Schloss", "Garten", "Hafen", "Wald", "Tal", "Stadtpark"};
const char *const festivalPlacesAm[] = {"See", "Rhein", "Main", "Neckar", "Fluss", "Markt", "Berg", "Deich", "Kanal"};
const char *const festivalEvents[] = {"Sommerfestival", "Kulturnacht", "Musiknacht", "Straßenfest", "Open Air"};

const char *const streets[] = {
    "Hauptstraße",   "Bahnhofstraße", "Gartenstraße",       "Schulstraße",     "Am Hafen",     "Kastanienallee",
    "Lindenstraße",  "Mühlenweg",     "Am Markt",           "Industriestraße", "Schlossgasse", "Hafenstraße",
    "Brauhausgasse", "Kirchplatz",    "Alte Landstraße",    "Rosenweg",        "Bergstraße",   "Goethestraße",
    "Schillerplatz", "Königstraße",   "Marktgasse",         "Theaterplatz",    "Uferweg",      "Am Schlachthof",
    "Kesselhausweg", "Zechenstraße",  "Güterbahnhofstraße", "Wiesenweg",       "Fabrikstraße", "Webergasse",
};

const char *const months[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                              "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// Names the demo always has, for what sorting and searching must handle:
// umlauts first, "ß", lower case, leading digits and punctuation.
struct Showcase {
    const char *name;
    int type;
    const char *town; // "" = any
};

// These become the first addresses in generation order, as far as the address count allows. The
// types are positions in typeSeeds (3 is "Club / Lokal", 4 is "Festival"). A town that is not in
// the towns table lets pickTown draw one.
const Showcase showcases[] = {
    {"3 Tage Wach Festival", 4, ""}, {"Ärger im Keller", 3, ""},      {"Alte Mälzerei", 3, ""},
    {"Straßenmusik e.V.", 1, ""},    {"blues garage", 3, ""},         {"ZAK Zürich", 3, "Zürich"},
    {"'s Beisl", 3, "Wien"},         {"Élysée Musikbar", 3, "Basel"}, {"100 Dezibel Agentur", 5, ""},
    {"Öko-Bühne im Hof", 3, "Graz"}, {"ABC Konzerte", 1, ""},         {"uff Kultur e.V.", 1, ""},
};

// The studio record number the demo leaves out, so that an address can
// name a studio that does not exist.
constexpr int missingStudioId = 13;
// Studios receive ids 1 to 25 without missingStudioId, which makes 24 records. relateAddresses
// rebuilds the same id list from these two constants.
constexpr int studioCount = 24;
constexpr int bandCount = 32;
constexpr int labelCount = 10;

QString str(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Only the case and ß/ss differences the name order ignores; the final
// check after sorting catches anything this misses.
QString nameKey(const QString &name)
{
    // Example: "Straßenmusik" and "STRASSENMUSIK" both give "strassenmusik". The replace turns the
    // ß of the folded form into the same letters as the upper-case spelling.
    QString key = name.toCaseFolded();
    key.replace(QChar(0xDF), QLatin1String("ss"));
    return key;
}

QString adjective(const char *stem, Gender gender)
{
    // Strong endings for an adjective without an article: Masculine gives "Roter Keller", Feminine
    // "Rote Halle", Neuter "Rotes Kino". The final return serves only values outside these three.
    switch (gender) {
    case Gender::Masculine:
        return str(stem) + QLatin1String("er");
    case Gender::Feminine:
        return str(stem) + QLatin1String("e");
    case Gender::Neuter:
        return str(stem) + QLatin1String("es");
    }
    return str(stem);
}

QString possessive(const QString &firstName)
{
    // Needs a non-empty name, which every entry of firstNames is. "Jens" gives "Jens'" and "Anna"
    // gives "Annas".
    const QChar last = firstName.back();
    return firstName + (last == QLatin1Char('s') || last == QLatin1Char('z') ? QLatin1String("'") : QLatin1String("s"));
}

QString listing(const QStringList &items)
{
    // Three items give "Rock, Jazz und Blues". A single item comes back unchanged, and an empty
    // list gives an empty string.
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" und ") + items.back();
}

// --- the generator ---

struct GeneratedName {
    QString name;
    int styleHint = 0;
    int venueHint = 0;
};

// Every draw goes through m_random in program order. Adding or reordering a call therefore changes
// every value generated after it for the same seed.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}
    DemoDatabase make(int addressCount);

private:
    // Chooses an element with below(N). N comes from the array type, so a longer word list needs
    // no count changed anywhere.
    template <typename T, std::size_t N>
    const T &pick(const T (&items)[N])
    {
        return items[m_random.below(std::uint32_t(N))];
    }

    int pickType();
    const Town &pickTown(const char *name);
    GeneratedName nameFor(int type, const Town &town);
    GeneratedName clubName(const Town &town);
    QString uniqueName(GeneratedName generated, int type, const Town &town, GeneratedName &used);
    QString personName();
    QString phoneNumber(const Town &town);
    void fillContact(AddressEntry &address, const Town &town);
    QString addition(int type, const Town &town);
    void fillLinks(AddressEntry &address, const Town &town, const GeneratedName &name);
    QString description(const AddressEntry &address);
    // Static because it uses no member: its choices depend on the address alone, not on m_random.
    static void addRichContent(RtfText &rtf, const AddressEntry &address);
    QString styleText(const AddressEntry &address) const;
    void makeUniqueUnderNameOrder(std::vector<AddressEntry> &addresses);
    void assignReferences(std::vector<AddressEntry> &addresses);
    void makeRelatedRecords(DemoDatabase &db);
    void relateAddresses(std::vector<AddressEntry> &addresses, const DemoDatabase &db);
    void makeNotes(DemoDatabase &db);

    Random m_random;
    // Folded keys of every address name handed out so far, including the showcase names and later
    // renamings.
    QSet<QString> m_nameKeys;
    // A copy of the style table, set by make before any name is generated. nameFor, styleText and
    // the band texts index into it.
    std::vector<CategoryEntry> m_styles;
};

int Generator::pickType()
{
    // Subtracts weights until the roll goes negative. For example, a roll of 30 passes
    // Veranstalter (28, leaving 2) and stops at Medien, because 2 - 8 < 0; the result is type 2.
    int roll = int(m_random.below(100));
    for (int type = 1; type <= int(std::size(typeWeights)); ++type) {
        roll -= typeWeights[type - 1];
        if (roll < 0)
            return type;
    }
    return typeClub;
}

const Town &Generator::pickTown(const char *name)
{
    // A name that is not in towns falls through to a random town.
    for (const Town &town : towns)
        if (qstrcmp(town.name, name) == 0)
            return town;
    return pick(towns);
}

GeneratedName Generator::clubName(const Town &town)
{
    // The noun and the style word are drawn before the pattern, whichever pattern follows, so
    // every call starts with the same draws.
    const Noun &noun = pick(placeNouns);
    const StyleWord &style = pick(styleWords);
    const QString compound = str(style.word) + str(noun.word).toLower();
    const QString townName = str(town.name);
    switch (m_random.below(9)) {
    case 0:
        return {adjective(pick(adjectiveStems), noun.gender) + QLatin1Char(' ') + str(noun.word), 0, noun.venueType};
    case 1:
        return {str(noun.word) + QLatin1Char(' ') + townName, 0, noun.venueType};
    case 2:
        // Only patterns that put the style word into the name pass its style as a hint. For
        // example, "Jazzkeller Hamburg" hints style 3 and venue type 2.
        return {compound + QLatin1Char(' ') + townName, style.style, noun.venueType};
    case 3:
        return {adjective(pick(adjectiveStems), noun.gender) + QLatin1Char(' ') + compound, style.style,
                noun.venueType};
    case 4: {
        const Noun &animal = pick(animals);
        const QString preposition = animal.gender == Gender::Feminine ? QStringLiteral("Zur") : QStringLiteral("Zum");
        // The inn pattern puts the "en" ending after Zum or Zur and hints venue type 1, "Kneipe".
        return {preposition + QLatin1Char(' ') + str(pick(adjectiveStems)) + QLatin1String("en ") + str(animal.word), 0,
                1};
    }
    case 5:
        return {possessive(str(pick(firstNames))) + QLatin1Char(' ') + str(noun.word), 0, noun.venueType};
    case 6:
        // Acronym names such as "JUZ Bonn" hint 6, "Jugendzentrum". The Café pattern below hints
        // 8.
        return {str(pick(acronyms)) + QLatin1Char(' ') + townName, 0, 6};
    case 7:
        // The whole name is lower-cased, giving names like "blues garage" that sorting and
        // searching must handle.
        return {(str(style.word) + QLatin1Char(' ') + str(noun.word)).toLower(), style.style, noun.venueType};
    default:
        return {QStringLiteral("Café ") + str(pick(surnames)), 0, 8};
    }
}

GeneratedName Generator::nameFor(int type, const Town &town)
{
    // The town, a style word and a surname are drawn for every type, even where the chosen pattern
    // ignores them.
    const QString townName = str(town.name);
    const StyleWord &style = pick(styleWords);
    const QString surname = str(pick(surnames));
    switch (type) {
    case 1:
        switch (m_random.below(8)) {
        case 0:
            return {QStringLiteral("Konzertbüro ") + surname};
        case 1:
            return {surname + QStringLiteral(" Konzerte")};
        case 2:
            return {surname + QStringLiteral(" & ") + str(pick(surnames)) + QStringLiteral(" Live")};
        case 3:
            return {QStringLiteral("Kulturverein ") + townName + QStringLiteral(" e.V.")};
        case 4:
            return {str(style.word) + QStringLiteral("freunde ") + townName + QStringLiteral(" e.V."), style.style};
        case 5:
            return {str(style.word) + QStringLiteral("initiative ") + townName, style.style};
        case 6:
            return {QStringLiteral("Förderverein ") + str(style.word) + str(pick(placeNouns).word).toLower()
                        + QLatin1Char(' ') + townName + QStringLiteral(" e.V."),
                    style.style};
        default:
            return {QStringLiteral("Konzertdirektion ") + personName()};
        }
    case 2:
        switch (m_random.below(6)) {
        case 0:
            return {QStringLiteral("Radio ") + townName};
        case 1:
            return {QStringLiteral("Stadtmagazin ") + townName};
        case 2:
            return {str(pick(mediaWords)) + QStringLiteral(" Magazin")};
        case 3:
            return {QStringLiteral("Kulturradio ") + townName};
        case 4:
            return {townName + QStringLiteral(" live")};
        default:
            // Takes a style name from m_styles rather than a style word, and passes no style hint.
            return {str(pick(mediaWords)) + QStringLiteral(" – Zeitschrift für ")
                    + m_styles[m_random.below(std::uint32_t(m_styles.size()))].name};
        }
    case 4:
        switch (m_random.below(6)) {
        case 0:
            return {str(style.word) + QStringLiteral("festival ") + townName, style.style};
        case 1:
            return {str(pick(festivalEvents)) + QLatin1Char(' ') + townName};
        case 2:
            return {QStringLiteral("%1. ").arg(m_random.between(1, 40)) + str(style.word) + QStringLiteral("festival ")
                        + townName,
                    style.style};
        case 3:
            return {QStringLiteral("%1 Tage ").arg(m_random.between(2, 5)) + str(pick(festivalWords))
                    + (m_random.percent(50) ? QStringLiteral(" Festival") : QString())};
        case 4: {
            const CategoryEntry &s = m_styles[m_random.below(std::uint32_t(m_styles.size()))];
            // The category entry's own id becomes the hint, so "Jazz im Park Bonn" hints style 3.
            return {s.name + QStringLiteral(" im ") + str(pick(festivalPlacesIm)) + QLatin1Char(' ') + townName, s.id};
        }
        default: {
            const CategoryEntry &s = m_styles[m_random.below(std::uint32_t(m_styles.size()))];
            return {s.name + QStringLiteral(" am ") + str(pick(festivalPlacesAm)), s.id};
        }
        }
    case 5:
        switch (m_random.below(6)) {
        case 0:
            return {QStringLiteral("Agentur ") + surname};
        case 1:
            return {surname + QStringLiteral(" Booking")};
        case 2:
            return {surname + QStringLiteral(" & ") + str(pick(surnames)) + QStringLiteral(" Konzertagentur")};
        case 3:
            return {str(pick(mediaWords)) + QStringLiteral(" Artists")};
        case 4:
            return {QStringLiteral("Tourneebüro ") + surname};
        default:
            return {QStringLiteral("Künstlervermittlung ") + personName()};
        }
    case 6:
        switch (m_random.below(3)) {
        case 0:
            return {QStringLiteral("Kulturamt ") + townName};
        case 1:
            return {QStringLiteral("Kulturbüro ") + townName};
        default:
            return {QStringLiteral("Amt für Kultur und Freizeit ") + townName};
        }
    case 7:
        switch (m_random.below(3)) {
        case 0:
            return {str(pick(mediaWords)) + QStringLiteral(" Records")};
        case 1:
            return {surname + QStringLiteral(" Musikverlag")};
        default:
            return {QStringLiteral("Label ") + str(pick(mediaWords))};
        }
    // Type 3, and any type without a case of its own, gets a club name.
    default:
        return clubName(town);
    }
}

// A name no other address has (as far as the name order is concerned):
// a few fresh tries, then the town, then a number.
QString Generator::uniqueName(GeneratedName generated, int type, const Town &town, GeneratedName &used)
{
    // Tries up to six fresh names while the key is taken. Each call to nameFor draws again, so a
    // collision shifts all later data.
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (!m_nameKeys.contains(nameKey(generated.name)))
            break;
        generated = nameFor(type, town);
    }
    QString name = generated.name;
    // Example: a second "Konzertbüro Weber" in Bonn becomes "Konzertbüro Weber (Bonn)". A second
    // "Radio Bonn" already contains the town, so it goes on to "Radio Bonn 2".
    if (m_nameKeys.contains(nameKey(name)) && !name.contains(str(town.name)))
        name += QStringLiteral(" (") + str(town.name) + QLatin1Char(')');
    const QString base = name;
    for (int number = 2; m_nameKeys.contains(nameKey(name)); ++number)
        name = base + QStringLiteral(" %1").arg(number);
    m_nameKeys.insert(nameKey(name));
    // used receives the hints of the name actually kept, not those of the first candidate,
    // together with the final string.
    used = generated;
    used.name = name;
    return name;
}

QString Generator::personName()
{
    return str(pick(firstNames)) + QLatin1Char(' ') + str(pick(surnames));
}

QString Generator::phoneNumber(const Town &town)
{
    // The number is the area code, a space, then a first digit from between(2, 9) followed by
    // single digits up to the drawn length.
    QString digits = QString::number(m_random.between(2, 9));
    const int length = m_random.between(5, 7);
    while (digits.size() < length)
        digits += QString::number(m_random.below(10));
    return str(town.areaCode) + QLatin1Char(' ') + digits;
}

void Generator::fillContact(AddressEntry &address, const Town &town)
{
    address.country = str(town.country);
    address.town = str(town.name);
    // Germany uses five-digit codes, Austria and Switzerland four. The zero padding turns
    // Dresden's 1067 into "01067".
    const int digits = address.country == QLatin1String("D") ? 5 : 4;
    address.postalCode = QStringLiteral("%1").arg(m_random.between(town.postalFrom, town.postalTo), digits, 10,
                                                  QLatin1Char('0'));
    QString street = str(pick(streets));
    if (address.country == QLatin1String("CH"))
        street.replace(QChar(0xDF), QLatin1String("ss")); // Swiss spelling
    street += QLatin1Char(' ') + QString::number(m_random.between(1, 180));
    // With percent(8), some house numbers get a letter from a to c.
    if (m_random.percent(8))
        street += QLatin1Char(char('a' + m_random.below(3)));
    address.street = street;

    // Draw 0 gives a switchboard number ending in "-0" and a fax extension of 10 to 40 on the same
    // base. Draw 1 gives only a phone number, and draws 2 and 3 give separate phone and fax
    // numbers.
    switch (m_random.below(4)) {
    case 0: {
        // Switchboard and fax extension of one number.
        const QString base = phoneNumber(town);
        address.phone = base + QStringLiteral("-0");
        address.fax = base + QStringLiteral("-%1").arg(m_random.between(1, 4) * 10);
        break;
    }
    case 1:
        address.phone = phoneNumber(town);
        break;
    default:
        address.phone = phoneNumber(town);
        address.fax = phoneNumber(town);
        break;
    }
}

QString Generator::addition(int type, const Town &town)
{
    // When percent(35) fails the address gets no addition; otherwise it gets one line chosen by
    // type.
    if (!m_random.percent(35))
        return QString();
    switch (type) {
    case 1:
        return m_random.percent(50) ? QStringLiteral("z. Hd. ") + personName()
                                    : QStringLiteral("Vorstand: ") + personName();
    case 2:
        return m_random.percent(50) ? QStringLiteral("Musikredaktion") : QStringLiteral("z. Hd. ") + personName();
    case 3:
        return m_random.percent(60) ? QStringLiteral("Booking: ") + personName() : QStringLiteral("Eingang Hinterhof");
    case 4:
        return m_random.percent(50) ? QStringLiteral("Festivalbüro")
                                    : QStringLiteral("c/o Kulturamt ") + str(town.name);
    case 5:
        return QStringLiteral("Inh. ") + personName();
    case 6:
        return QStringLiteral("Abteilung Veranstaltungen");
    default:
        return QStringLiteral("A&R: ") + personName();
    }
}

void Generator::fillLinks(AddressEntry &address, const Town &town, const GeneratedName &name)
{
    // Ignores 0, the "no hint" value, and any id already in the list.
    const auto addDistinct = [](std::vector<int> &ids, int id) {
        if (id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };

    address.regions.push_back(town.region);
    // One to three regions: the town's own region plus up to two more.
    const int regionCount = 1 + int(m_random.percent(35)) + int(m_random.percent(15));
    // Draws towns until enough distinct regions are found. A town from another country is accepted
    // only when an extra percent(20) draw succeeds.
    while (int(address.regions.size()) < regionCount) {
        // Mostly a region of the same country.
        const Town &other = pick(towns);
        if (other.country == address.country || m_random.percent(20))
            addDistinct(address.regions, other.region);
    }

    // Only organisers and clubs get styles: the name's hint first, then random style ids from 1 to
    // the number of styleSeeds until the drawn count of 1 to 4 is reached.
    if (address.type == typeOrganiser || address.type == typeClub) {
        const int count = m_random.between(1, 4);
        addDistinct(address.styles, name.styleHint);
        while (int(address.styles.size()) < count)
            addDistinct(address.styles, int(1 + m_random.below(std::size(styleSeeds))));
    }
    if (address.type == typeClub) {
        const int count = m_random.between(0, 2);
        // A club may have no venue type at all. The hint is added only when at least one is
        // wanted; a hint of 0 adds nothing, and random ids fill the rest.
        if (count > 0)
            addDistinct(address.venueTypes, name.venueHint);
        while (int(address.venueTypes.size()) < count)
            addDistinct(address.venueTypes, int(1 + m_random.below(std::size(venueSeeds))));
    }
    // Every link list ends up in ascending id order.
    std::sort(address.regions.begin(), address.regions.end());
    std::sort(address.styles.begin(), address.styles.end());
    std::sort(address.venueTypes.begin(), address.venueTypes.end());
}

QString Generator::styleText(const AddressEntry &address) const
{
    QStringList names;
    // Style ids start at 1, the vector at 0.
    for (int id : address.styles)
        names << m_styles[std::size_t(id - 1)].name;
    return listing(names);
}

// Words worth searching for: open air, beer garden, step-free access,
// capacities, mail and web addresses, half of them without umlauts as
// many write them. Chosen from the name, so the other demo data stays
// exactly as the seed makes it.
void addSearchWords(RtfText &rtf, const AddressEntry &address)
{
    // A 32-bit multiply-xor hash over the name's UTF-16 code units, reduced modulo 2^32 at each
    // step. It takes no draws from m_random.
    std::size_t pick = 2166136261u;
    for (const QChar ch : address.name)
        pick = (pick ^ ch.unicode()) * 16777619u % 4294967296u;
    // Only names whose hash is divisible by 3 get a sentence. The quotient then selects the umlaut
    // variant, the sentence and the number from different parts of the hash.
    if (pick % 3 != 0)
        return;
    const bool umlauts = (pick / 3) % 2 == 0;
    static const char *const withUmlauts[] = {
        "Im Sommer Open Air im Hof, bei Regen in der Halle.",
        "Großer Biergarten mit Bühne, geöffnet von Mai bis September.",
        "Der Saal ist barrierefrei, für bis zu %1 Gäste.",
        "Barrierefreier Zugang über den Hof; Open-Air-Bühne für %1 Zuhörer.",
    };
    static const char *const withoutUmlauts[] = {
        "Im Sommer Open Air im Hof, bei Regen in der Halle.",
        "Grosser Biergarten mit Buehne, geoeffnet von Mai bis September.",
        "Der Saal ist barrierefrei, fuer bis zu %1 Gaeste.",
        "Barrierefreier Zugang ueber den Hof; Open-Air-Buehne fuer %1 Zuhoerer.",
    };
    // Both lists hold the same sentences in the same order, so one index serves either.
    const std::size_t sentence = (pick / 6) % std::size(withUmlauts);
    QString text = QString::fromUtf8(umlauts ? withUmlauts[sentence] : withoutUmlauts[sentence]);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(int((pick / 24) % 40 + 2) * 25);
    rtf.paragraph(text);
    // Plain contact addresses, as people paste them into a description.
    QString key;
    // Keeps only the ASCII letters and digits of the lower-cased name. For example, "Ärger im
    // Keller" gives "rgerimkeller", because the ä is dropped. A name with none of them gets no
    // contact line.
    for (const QChar ch : address.name.toLower())
        if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
            key += ch;
    if (key.isEmpty())
        return;
    key = key.left(20);
    rtf.labelledParagraph(QStringLiteral("Kontakt:"), QStringLiteral("booking@%1.de, www.%1.de").arg(key));
}

QString Generator::description(const AddressEntry &address)
{
    RtfText rtf;
    rtf.heading(address.name);
    const QString town = address.town;
    // Drawn for every type, including types whose text contains no year.
    const int year = m_random.between(1968, 2003);
    switch (address.type) {
    case 1:
        rtf.paragraph(QStringLiteral("Veranstaltet seit %1 Konzerte in %2 und Umgebung, vor allem %3. "
                                     "Bewerbungen bitte mit Hörprobe, Pressetext und Fotos.")
                          .arg(year)
                          .arg(town, styleText(address)));
        rtf.italicParagraph(
            QStringLiteral("Ansprechpartner: %1, am besten dienstags bis donnerstags.").arg(personName()));
        break;
    case 2:
        rtf.paragraph(QStringLiteral("%1 berichtet über Konzerte und die Musikszene in %2 und Umgebung: "
                                     "Termine, Vorberichte und Rezensionen.")
                          .arg(address.name, town));
        rtf.labelledParagraph(QStringLiteral("Auflage:"),
                              QStringLiteral("%1 Exemplare").arg(m_random.between(2, 60) * 500));
        rtf.italicParagraph(QStringLiteral("Tonträger und Pressematerial bitte an die Redaktion schicken."));
        break;
    case 3: {
        // Between 40 and 800 places, in steps of 10.
        const int capacity = m_random.between(4, 80) * 10;
        switch (m_random.below(3)) {
        case 0:
            rtf.paragraph(QStringLiteral("Seit %1 eine feste Adresse für Live-Musik in %2: rund %3 Plätze, "
                                         "eigene PA und Lichtanlage, etwa %4 Konzerte im Jahr.")
                              .arg(year)
                              .arg(town)
                              .arg(capacity)
                              .arg(m_random.between(20, 150)));
            break;
        case 1:
            rtf.paragraph(QStringLiteral("Gemütlicher Laden mit kleiner Bühne mitten in %1. Platz für bis zu %2 Gäste.")
                              .arg(town)
                              .arg(capacity));
            break;
        default:
            rtf.paragraph(QStringLiteral("Der ehemalige Industriebau in %1 ist seit %2 ein Kulturort mit Bühne, "
                                         "Biergarten und Bandzimmer. Kapazität: %3 Personen.")
                              .arg(town)
                              .arg(year)
                              .arg(capacity));
            break;
        }
        rtf.labelledParagraph(QStringLiteral("Stilrichtungen:"), styleText(address));
        static const char *const technik[] = {"2 kW PA, 8 Monitorwege, Backline nach Absprache",
                                              "kleine Gesangsanlage, kein Schlagzeug vorhanden",
                                              "eigener Tontechniker, Flügel vorhanden"};
        rtf.labelledParagraph(QStringLiteral("Technik:"), str(pick(technik)));
        static const char *const fees[] = {"Tür-Deal", "Festgage nach Absprache", "Hutkonzert", "70 % der Abendkasse"};
        const int entry = m_random.between(5, 15);
        rtf.italicParagraph(QStringLiteral("Gage: %1. Eintritt meist %2 bis %3 €.")
                                .arg(str(pick(fees)))
                                .arg(entry)
                                .arg(entry + m_random.between(3, 10)));
        break;
    }
    case 4: {
        const int month = int(m_random.below(12));
        rtf.paragraph(QStringLiteral("Jährlich im %1 in %2: %3 Bühnen, rund %4 Besucher.")
                          .arg(str(months[month]), town)
                          .arg(m_random.between(1, 5))
                          .arg(m_random.between(5, 200) * 100));
        rtf.labelledParagraph(QStringLiteral("Bewerbung:"),
                              QStringLiteral("bis Ende %1, nur mit Hörprobe.").arg(str(months[(month + 7) % 12])));
        rtf.italicParagraph(QStringLiteral("Campingplatz und Catering für Bands vorhanden."));
        break;
    }
    case 5:
        rtf.paragraph(QStringLiteral("Vermittelt Künstler an Clubs, Festivals und Stadtfeste in Deutschland, "
                                     "Österreich und der Schweiz."));
        rtf.italicParagraph(QStringLiteral("Künstlerliste auf Anfrage."));
        break;
    case 6:
        rtf.paragraph(QStringLiteral("Städtische Kulturförderung in %1: Sommerkonzerte im Park, Stadtfest, "
                                     "Zuschüsse für Vereine.")
                          .arg(town));
        rtf.labelledParagraph(QStringLiteral("Zuschüsse:"),
                              QStringLiteral("bis %1 € je Veranstaltung").arg(m_random.between(2, 30) * 100));
        break;
    default:
        rtf.paragraph(
            QStringLiteral("Unabhängiges Label aus %1, veröffentlicht seit %2 auf CD und Vinyl.").arg(town).arg(year));
        rtf.italicParagraph(QStringLiteral("Demos nur per Post, keine Rücksendung."));
        break;
    }
    // Both additions depend only on the address's name and type, not on m_random.
    addSearchWords(rtf, address);
    addRichContent(rtf, address);
    return rtf.document();
}

namespace {

// A stage plan as a small PNG drawn here, so a newcomer meets a picture
// in a description: stage, drum riser, amplifiers and the mixing desk.
const QString &stagePlanHex()
{
    // Drawn and encoded on first use only. The language initialises the static in a thread-safe
    // way, and later calls return the same hex text.
    static const QString hex = [] {
        QImage image(160, 100, QImage::Format_RGB32);
        image.fill(QColor(0xf4, 0xf1, 0xe8));
        QPainter painter(&image);
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
        painter.setBrush(QColor(0x9c, 0x6b, 0x3c));
        painter.drawRect(10, 8, 140, 50); // stage
        painter.setBrush(QColor(0x55, 0x55, 0x55));
        painter.drawRect(65, 14, 30, 18); // drum riser
        painter.setBrush(QColor(0x20, 0x20, 0x20));
        painter.drawRect(20, 16, 16, 12); // amplifiers
        painter.drawRect(124, 16, 16, 12);
        painter.setBrush(QColor(0x2a, 0x6f, 0xb0));
        painter.drawEllipse(QPoint(40, 46), 5, 5); // microphones
        painter.drawEllipse(QPoint(80, 46), 5, 5);
        painter.drawEllipse(QPoint(120, 46), 5, 5);
        painter.setBrush(QColor(0x70, 0x70, 0x70));
        painter.drawRect(62, 78, 36, 14); // mixing desk
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // An RTF picture carries its bytes as hex digits, which is the form the \pngblip group in
        // addRichContent expects.
        return QString::fromLatin1(png.toHex());
    }();
    return hex;
}

// The address's name as a web host name: letters and digits only.
QString hostName(const QString &name)
{
    QString host;
    // NFKD splits an accented letter into its base letter and a mark, and the mark is then
    // dropped. "Élysée Musikbar" gives "elyseemusikbar", and "Öko" gives "oko".
    for (const QChar ch : name.normalized(QString::NormalizationForm_KD).toLower())
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            host += ch;
    // Capped at 24 characters. A name without any Latin letter or digit falls back to
    // "veranstalter".
    return host.left(24).isEmpty() ? QStringLiteral("veranstalter") : host.left(24);
}

QString tableRow(const QStringList &cells, bool header)
{
    QString row = QStringLiteral("\\trowd\\trgaph108\\trleft0");
    int edge = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Every cell is 2200 twips wide. \cellx takes the right edge, so three cells end at 2200,
        // 4400 and 6600, each with single borders on all four sides.
        edge += 2200;
        row += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                              "\\clbrdrr\\brdrs\\brdrw10\\cellx%1")
                   .arg(edge);
    }
    row += QStringLiteral("\r\n");
    for (const QString &cell : cells)
        row += QStringLiteral("\\pard\\intbl%1 %2%3\\cell ")
                   .arg(header ? QStringLiteral("\\qc\\b") : QString(), RtfText::escape(cell),
                        header ? QStringLiteral("\\b0") : QString());
    return row + QStringLiteral("\\row\r\n");
}

} // namespace

// Some clubs and festivals show what descriptions can hold: a web link,
// an e-mail address written as text, a table of prices and a picture.
// Chosen by name, so the rest of the generated data stays as it was.
void Generator::addRichContent(RtfText &rtf, const AddressEntry &address)
{
    // A plain sum of the code units, independent of the hash in addSearchWords.
    int pick = 0;
    for (const QChar ch : address.name)
        pick += ch.unicode();
    // Only clubs and type 4 (Festival) whose sum is 1 modulo 4 get the link, the price table and
    // the picture.
    if ((address.type != typeClub && address.type != 4) || pick % 4 != 1)
        return;
    const QString host = hostName(address.name);
    // Every %1 is the host name, so the link text, the link target and the booking address always
    // agree.
    rtf.raw(QStringLiteral("\\pard\\sa120\\b Im Netz:\\b0  {\\field{\\*\\fldinst HYPERLINK \"https://www.%1.example/\"}"
                           "{\\fldrslt{\\ul\\cf1 www.%1.example\\ul0\\cf0}}}, Booking: booking@%1.example\\par\r\n")
                .arg(host));
    // The entry price is 8 to 16, taken from the same sum. With 8, regular tickets cost 8 in
    // advance and 11 at the door, reduced ones 5 and 8.
    const int entry = 8 + pick % 9;
    rtf.raw(tableRow({QStringLiteral("Eintritt"), QStringLiteral("Vorverkauf"), QStringLiteral("Abendkasse")}, true));
    rtf.raw(tableRow(
        {QStringLiteral("regulär"), QStringLiteral("%1 €").arg(entry), QStringLiteral("%1 €").arg(entry + 3)}, false));
    rtf.raw(tableRow(
        {QStringLiteral("ermäßigt"), QStringLiteral("%1 €").arg(entry - 3), QStringLiteral("%1 €").arg(entry)}, false));
    // Shown at 2400 by 1500 twips, which is 15 twips for each of the image's 160 by 100 pixels.
    rtf.raw(QStringLiteral("\\pard\\sa120\\b B\\'fchnenplan:\\b0\\par\r\n\\pard\\sa120 {\\*\\shppict{\\pict\\pngblip"
                           "\\picw160\\pich100\\picwgoal2400\\pichgoal1500\r\n%1}}\\par\r\n")
                .arg(stagePlanHex()));
}

// The key set misses names the collator still finds equal; give those the
// town or a number and sort again until every name is its own.
void Generator::makeUniqueUnderNameOrder(std::vector<AddressEntry> &addresses)
{
    const auto byName = [](const AddressEntry &a, const AddressEntry &b) {
        return data::compareNames(a.name, b.name) < 0;
    };
    for (;;) {
        // Sorting puts names the collator holds equal next to each other, so comparing neighbours
        // finds every clash.
        std::sort(addresses.begin(), addresses.end(), byName);
        bool renamed = false;
        for (std::size_t i = 1; i < addresses.size(); ++i) {
            if (data::compareNames(addresses[i - 1].name, addresses[i].name) != 0)
                continue;
            AddressEntry &later = addresses[i];
            // The later of two equal names gets its town appended, plus a number if that key is
            // taken. The outer loop sorts again because a new name may land next to another equal
            // one.
            const QString base = later.name + QStringLiteral(" (") + later.town + QLatin1Char(')');
            QString name = base;
            for (int number = 2; m_nameKeys.contains(nameKey(name)); ++number)
                name = base + QStringLiteral(" %1").arg(number);
            m_nameKeys.insert(nameKey(name));
            later.name = name;
            renamed = true;
        }
        if (!renamed)
            return;
    }
}

void Generator::assignReferences(std::vector<AddressEntry> &addresses)
{
    // Permanent references: from 1000 on, with the gaps of deleted
    // addresses, in no relation to the list position.
    std::vector<int> refs;
    refs.reserve(addresses.size());
    int next = 1000;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        refs.push_back(next);
        // Steps of 1, or with percent(10) of 2 to 6, which leaves gaps; for example 1000, 1001,
        // 1004.
        next += 1 + (m_random.percent(10) ? m_random.between(1, 5) : 0);
    }
    m_random.shuffle(refs);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // ADRE_ID is the position in the name order just established, 0 to N-1, so this must run
        // after makeUniqueUnderNameOrder.
        addresses[i].id = int(i);
        addresses[i].ref = refs[i];
    }
}

void Generator::makeRelatedRecords(DemoDatabase &db)
{
    static const char *const studioPatterns[] = {"Tonstudio %1", "%2 Studio", "Klangwerk %3", "Tonmeisterei %1",
                                                 "Studio am %4"};
    static const char *const bandPlurals[] = {"Hunde",  "Nachbarn", "Schrauben", "Kater",      "Socken",
                                              "Ratten", "Gitarren", "Herzen",    "Brüder",     "Schwestern",
                                              "Zwerge", "Matrosen", "Geister",   "Nachteulen", "Kohlköpfe"};
    QSet<QString> used;
    // Appends " 2", " 3" and so on to a repeated name. One set serves studios, bands and labels,
    // so none of them share a name.
    const auto fresh = [&used](const QString &candidate) {
        QString name = candidate;
        for (int number = 2; used.contains(name); ++number)
            name = candidate + QStringLiteral(" %1").arg(number);
        used.insert(name);
        return name;
    };

    // Which of them lack a text or a picture follows their number, so every
    // combination is there whatever the seed.
    int id = 0;
    for (int i = 0; i < studioCount; ++i) {
        // Skips missingStudioId, so the ids run from 1 to 12 and then from 14 to 25.
        if (++id == missingStudioId)
            ++id;
        const Town &town = pick(towns);
        RelatedEntry studio;
        studio.id = id;
        // All four replacements are evaluated, so each studio makes the same picks whatever its
        // pattern contains.
        studio.name = fresh(str(pick(studioPatterns))
                                .replace(QLatin1String("%1"), str(pick(surnames)))
                                .replace(QLatin1String("%2"), str(pick(mediaWords)))
                                .replace(QLatin1String("%3"), str(town.name))
                                .replace(QLatin1String("%4"), str(pick(festivalPlacesAm))));
        // Loop indices 4, 10, 16 and 22 get no text; indices 2, 7, 12, 17 and 22 get no picture.
        // Index 22 therefore has neither.
        if (i % 6 != 4)
            studio.text = RtfText()
                              .heading(studio.name)
                              .paragraph(QStringLiteral("Aufnahmestudio in %1 mit %2-Spur-Technik, großem Aufnahmeraum "
                                                        "und Flügel. Tagessatz ab %3 €.")
                                             .arg(str(town.name))
                                             .arg(8 << m_random.below(4))
                                             .arg(m_random.between(3, 12) * 50))
                              .italicParagraph(QStringLiteral("Übernachtung für Bands im Haus möglich."))
                              .document();
        if (i % 5 != 2)
            studio.picture = drawPicture(PictureMotif::Mixer, studio.name, m_random);
        studio.caption = QStringLiteral("%1, %2 – Regie mit Mischpult").arg(studio.name, str(town.name));
        db.studios.push_back(std::move(studio));
    }

    for (int i = 0; i < bandCount; ++i) {
        RelatedEntry band;
        band.id = i + 1;
        switch (m_random.below(3)) {
        case 0:
            band.name = QStringLiteral("Die ") + str(pick(adjectiveStems)) + QStringLiteral("en ")
                        + str(pick(bandPlurals));
            break;
        case 1:
            band.name = personName() + QStringLiteral(" & die ") + str(pick(bandPlurals));
            break;
        default:
            band.name = str(pick(styleWords).word) + str(pick(festivalPlacesIm)).toLower()
                        + QStringLiteral(" Quartett");
            break;
        }
        band.name = fresh(band.name);
        if (i % 7 != 5)
            band.text = RtfText()
                            .heading(band.name)
                            .paragraph(
                                QStringLiteral("Gegründet %1, seitdem über %2 Konzerte in Deutschland, Österreich "
                                               "und der Schweiz. Programm: %3.")
                                    .arg(m_random.between(1975, 2004))
                                    .arg(m_random.between(1, 12) * 50)
                                    .arg(m_styles[m_random.below(std::uint32_t(m_styles.size()))].name))
                            .italicParagraph(QStringLiteral("Gage nach Absprache, Technik-Rider auf Anfrage."))
                            .document();
        // Indices 5, 12 and 26 lack only a text, 3, 7, 11 and the other values of 3 modulo 4
        // except 19 lack only a picture, and 19 lacks both. Odd indices get the stage motif, even
        // ones the guitar.
        if (i % 4 != 3)
            band.picture = drawPicture(i % 2 ? PictureMotif::Stage : PictureMotif::Guitar, band.name, m_random);
        band.caption = QStringLiteral("%1 live").arg(band.name);
        db.bands.push_back(std::move(band));
    }

    for (int i = 0; i < labelCount; ++i) {
        static const char *const labelPatterns[] = {"%1 Records", "%1 Schallplatten", "Label %1", "%1 Musikverlag"};
        // arg fills the %1 of the chosen label pattern with a media word.
        db.labels.push_back({i + 1, fresh(str(pick(labelPatterns)).arg(str(pick(mediaWords))))});
    }
}

void Generator::relateAddresses(std::vector<AddressEntry> &addresses, const DemoDatabase &db)
{
    std::vector<int> studioIds;
    // The same ids as the studio records: 1 to studioCount + 1 without missingStudioId.
    for (int id = 1; id <= studioCount + 1; ++id)
        if (id != missingStudioId)
            studioIds.push_back(id);
    // The first record of a kind with (or without) text and picture.
    const auto firstWith = [](const std::vector<RelatedEntry> &records, bool text, bool picture) {
        for (const RelatedEntry &r : records)
            if (r.text.has_value() == text && r.picture.has_value() == picture)
                return r.id;
        // If no record matches, the first record's id is used, or 0 when the list is empty.
        return records.empty() ? 0 : records.front().id;
    };
    const int fullStudio = firstWith(db.studios, true, true);
    const int fullBand = firstWith(db.bands, true, true);

    // The first addresses (in generation order, so anywhere in the list)
    // show each kind of relation once; the rest are left to chance.
    enum Case {
        StudioOnly,
        BandOnly,
        StudioAndBand,
        LabelOnly,
        MissingStudio,
        Nothing,
        StudioWithoutPicture,
        BandWithoutText,
        CaseCount
    };
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        AddressEntry &a = addresses[i];
        // Drawn for every address, even where the fixed case ignores them, so each address takes
        // the same draws.
        const int studio = m_random.pick(studioIds);
        const int band = m_random.between(1, bandCount);
        const int label = m_random.between(1, labelCount);
        // Addresses 0 to 7 in generation order, which are showcases when there are enough
        // addresses, take the fixed cases one each. With fewer addresses the later cases do not
        // occur.
        switch (i < CaseCount ? Case(i) : CaseCount) {
        case StudioOnly:
            a.studio = fullStudio;
            break;
        case BandOnly:
            a.band = fullBand;
            break;
        case StudioAndBand:
            a.studio = fullStudio;
            a.band = band;
            break;
        case LabelOnly:
            a.label = label;
            break;
        case MissingStudio:
            // Points to an id that has no studio record.
            a.studio = missingStudioId;
            break;
        case Nothing:
            break;
        case StudioWithoutPicture:
            a.studio = firstWith(db.studios, true, false);
            break;
        case BandWithoutText:
            a.band = firstWith(db.bands, false, true);
            break;
        case CaseCount:
            // Every later address gets each relation by chance, with percent(8), percent(10) and
            // percent(6) respectively.
            a.studio = m_random.percent(8) ? studio : 0;
            a.band = m_random.percent(10) ? band : 0;
            a.label = m_random.percent(6) ? label : 0;
            break;
        }
    }
}

void Generator::makeNotes(DemoDatabase &db)
{
    static const char *const noteTexts[] = {
        "Angerufen, Rückruf in zwei Wochen. Demo ist angekommen.",
        "Gage: 400 € plus Übernachtung, Termin im Herbst möglich.",
        "Hat abgesagt – dieses Jahr keine Gastbands mehr.",
        "Bühne sehr klein: nur Duo oder Trio, kein Schlagzeug.",
        "Pressetext und Fotos geschickt; nachfragen!",
        "Sehr nette Leute, Catering super. Wieder anfragen.",
    };
    // At most six notes, placed on distinct addresses chosen by shuffling all positions.
    const std::size_t count = std::min<std::size_t>(db.addresses.size(), std::size(noteTexts));
    std::vector<std::size_t> chosen(db.addresses.size());
    std::iota(chosen.begin(), chosen.end(), 0);
    m_random.shuffle(chosen);
    chosen.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const AddressEntry &a = db.addresses[chosen[i]];
        RtfText rtf;
        // Even-numbered notes carry a "Wichtig:" label; odd ones are plain text.
        if (i % 2 == 0)
            rtf.labelledParagraph(QStringLiteral("Wichtig:"), str(noteTexts[i]));
        else
            rtf.paragraph(str(noteTexts[i]));
        rtf.italicParagraph(QStringLiteral("Notiz zu %1").arg(a.name));
        // Notes are keyed by the address's ref, so assignReferences must have run before this.
        db.notes.push_back({a.ref, rtf.document()});
    }
    std::sort(db.notes.begin(), db.notes.end(), [](const NoteEntry &a, const NoteEntry &b) { return a.ref < b.ref; });
}

DemoDatabase Generator::make(int addressCount)
{
    DemoDatabase db;
    // Ids start at 1, in seed order.
    const auto categories = [](const auto &seeds) {
        std::vector<CategoryEntry> list;
        for (const CategorySeed &seed : seeds)
            list.push_back({int(list.size()) + 1, str(seed.name), seed.sel});
        return list;
    };
    db.types = categories(typeSeeds);
    db.styles = categories(styleSeeds);
    db.venueTypes = categories(venueSeeds);
    // Every region starts selected except Graz, which is cleared below.
    for (const char *name : regionNames)
        db.regions.push_back({int(db.regions.size()) + 1, str(name), 1});
    db.regions[16].sel = 0; // Großraum Graz
    // Set before makeRelatedRecords and the address loop, because both read it.
    m_styles = db.styles;

    // relateAddresses later reads db.studios and db.bands, so those records must exist before it
    // runs.
    makeRelatedRecords(db);

    // addressCount must not be negative; parseOptions keeps it between 0 and maxAddressCount.
    std::vector<AddressEntry> addresses(static_cast<std::size_t>(addressCount));
    m_nameKeys.reserve(addressCount);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        AddressEntry &a = addresses[i];
        const bool showcase = i < std::size(showcases);
        a.type = showcase ? showcases[i].type : pickType();
        const Town &town = showcase ? pickTown(showcases[i].town) : pick(towns);
        GeneratedName name;
        if (showcase) {
            name = {str(showcases[i].name), 0, 0};
            // Showcase names are registered without a check. They differ from one another, and
            // later generated names avoid their keys.
            m_nameKeys.insert(nameKey(name.name));
            a.name = name.name;
        } else {
            // uniqueName writes the hints of the name it keeps into name.
            a.name = uniqueName(nameFor(a.type, town), a.type, town, name);
        }
        a.addition = addition(a.type, town);
        fillContact(a, town);
        // With percent(60), an address starts out selected (sel 1).
        a.sel = m_random.percent(60) ? 1 : 0;
        fillLinks(a, town, name);
        // description reads the type, town, name and style links, so it must follow fillContact
        // and fillLinks.
        a.memo = description(a);
    }
    // Postal codes the filter cannot read as numbers.
    if (addresses.size() > 1)
        addresses[1].postalCode.clear();
    // Indices 1 and 2 are the showcases "Ärger im Keller" and "Alte Mälzerei". One gets an empty
    // postal code and the other a text.
    if (addresses.size() > 2)
        addresses[2].postalCode = QStringLiteral("unbek.");
    // Runs before sorting, so the fixed relation cases go to the first generated addresses.
    relateAddresses(addresses, db);
    makeUniqueUnderNameOrder(addresses);
    assignReferences(addresses);
    db.addresses = std::move(addresses);
    makeNotes(db);
    return db;
}

} // namespace

DemoDatabase makeDemoDatabase(int addressCount, std::uint32_t seed)
{
    // A fresh Generator per call starts from the seed with an empty set of name keys, so one call
    // never influences another.
    return Generator(seed).make(addressCount);
}

} // namespace tourbuchdb
