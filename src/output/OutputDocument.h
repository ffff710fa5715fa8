#pragma once
// The four output documents, built without any window: the postal address
// and the full description of one address, the filter list and the
// mail-merge list of the filtered view. The preview window and tourbuch-db
// fill their documents with this same code.

#include "richtext/PageLayout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <vector>

class QTextDocument;

namespace data {
class Table;
}

namespace output {

// The numbers are the output dialog's radio button tags; None: no output.
enum class Mode { None = 0, Address = 1, FullText = 2, List = 3, MailMerge = 4 };

bool isLandscape(Mode mode);

// The name an output carries as its title, in the print queue and in a
// saved file: "Orbenland – Liste".
QString outputTitle(Mode mode);

// Page margins in millimetres, as the settings keep them.
struct Margins {
    int left = 5;
    int right = 5;
    int top = 5;
    int bottom = 5;
};

inline constexpr int twipsPerMillimetre = 57;
inline constexpr int portraitPageWidth = 11880;
inline constexpr int portraitPageHeight = 17100;
inline constexpr int smallestMargin = 1;
inline constexpr int largestMargin = 99;

// The page of an output. A margin outside 1 to 99 mm (a hand-edited
// settings file) counts as the nearer bound, so the text never loses its page.
richtext::PageLayout outputPage(bool landscape, const Margins &margins);

// Left-aligned tab stops of the filter list, in twips.
const QList<int> &listTabStops();

// One address as the outputs read it: the text of its fields.
struct Address {
    QString name, zus1, str, land, plz, ort, tel1, fax;
};

// The fields in the order of the outputs' columns, and their titles.
const QStringList &addressColumns();
const QStringList &columnTitles();

// "D-12345 Berlin": country and "-", postal code and " ", town, each only
// when not empty.
QString placeLine(const QString &land, const QString &plz, const QString &ort);

// The lines of the two lists, without their paragraph end.
QString listHeader();
QString listLine(const Address &address);
QString mailMergeHeader();
QString mailMergeLine(const Address &address);

// The page operations of the preview over one document.
class PageWriter {
public:
    explicit PageWriter(QTextDocument &document);

    // Clears the document and sets its page.
    void preparePage(bool landscape, const Margins &margins);
    // A new paragraph holding the text in Arial of the given size; nothing
    // for an empty text. The first one fills the empty paragraph.
    void addLine(const QString &text, int points, bool bold);
    // The same run appended to the paragraph last begun.
    void addText(const QString &text, int points, bool bold);
    // Many lines of one format at once, each beginning with "\n": one
    // paragraph per line.
    void addParagraphs(const QString &text, int points, bool bold);
    // Left-aligned tab stops (twips) on every paragraph.
    void setTabStops(const QList<int> &twips);

    QTextDocument &document() { return m_document; }

private:
    QTextDocument &m_document;
    QTextCursor m_cursor;
    bool m_empty = true;
};

// Each fills a document after preparePage for the mode's page and gives
// it the mode's title.
void writeAddress(PageWriter &writer, const Address &address);
void writeFullText(PageWriter &writer, const QTextDocument &description);
// Mode List or MailMerge: the header, then one line per address.
void writeList(PageWriter &writer, Mode mode, const std::vector<Address> &addresses);
// The same over every address of the table's view, in its order, read in
// one query straight into the lines; returns the number of addresses. The
// table's current record and its bound controls stay as they are.
int writeList(PageWriter &writer, Mode mode, const data::Table &table);

// The current record of an address table.
Address currentAddress(data::Table &table);
// Every address of the table's view, in its order, read in one query:
// the table's current record and its bound controls stay as they are.
std::vector<Address> viewAddresses(const data::Table &table);

} // namespace output
