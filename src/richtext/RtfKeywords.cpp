// The control words the RTF reader knows, each with the handler that takes
// it; an unknown word is skipped, and so is the group of an unknown
// starred destination.

#include "RtfReaderCore.h"

#include <initializer_list>
#include <utility>

namespace richtext::rtfreader {

namespace {

// One table entry: the Reader member that takes the word and the Kw value passed to it; ch is the
// character for Kw::Char entries and stays zero for all others.
struct Keyword {
    Reader::Handler handler;
    Kw kw;
    char16_t ch = 0; // for Kw::Char
};

using Table = std::unordered_map<std::string_view, Keyword>;

// emplace leaves an existing entry in place, so if a name were listed twice the first add call to
// list it would keep its handler.
void add(Table &table, Reader::Handler handler, std::initializer_list<std::pair<std::string_view, Kw>> words)
{
    for (const auto &[name, kw] : words)
        table.emplace(name, Keyword{handler, kw});
}

// The table is built once, on the first call, by a function-local static, which C++ initializes
// once even if several threads call at the same time; every later call returns the same table.
const Table &keywords()
{
    static const Table table = [] {
        Table t;
        // Document-wide settings. Each section variant such as pgwsxn or marglsxn maps to the same
        // Kw as its document word, so either form sets the one page layout.
        add(t, &Reader::documentWord,
            {
                {"ansi", Kw::Ansi},
                {"mac", Kw::Mac},
                {"pc", Kw::Pc},
                {"pca", Kw::Pca},
                {"ansicpg", Kw::Ansicpg},
                {"deff", Kw::Deff},
                {"deftab", Kw::Deftab},
                {"uc", Kw::Uc},
                {"paperw", Kw::PaperW},
                {"paperh", Kw::PaperH},
                {"margl", Kw::MargL},
                {"margr", Kw::MargR},
                {"margt", Kw::MargT},
                {"margb", Kw::MargB},
                {"pgwsxn", Kw::PaperW},
                {"pghsxn", Kw::PaperH},
                {"marglsxn", Kw::MargL},
                {"margrsxn", Kw::MargR},
                {"margtsxn", Kw::MargT},
                {"margbsxn", Kw::MargB},
                {"landscape", Kw::Landscape},
                {"lndscpsxn", Kw::Landscape},
            });
        // Words that open a destination group, plus the words read inside the font and color table
        // entries (f, fcharset, red, green, blue), which that same handler takes.
        add(t, &Reader::destinationWord,
            {
                {"fonttbl", Kw::FontTable},
                {"colortbl", Kw::ColorTable},
                {"pict", Kw::Pict},
                {"field", Kw::Field},
                {"fldinst", Kw::FldInst},
                {"fldrslt", Kw::FldRslt},
                {"footnote", Kw::Footnote},
                {"shppict", Kw::ShpPict},
                {"nonshppict", Kw::NonShpPict},
                {"shpinst", Kw::ShpInst},
                {"shprslt", Kw::ShpRslt},
                {"upr", Kw::Upr},
                {"ud", Kw::Ud},
                {"f", Kw::F},
                {"fcharset", Kw::FCharset},
                {"red", Kw::Red},
                {"green", Kw::Green},
                {"blue", Kw::Blue},
            });
        // Character formats. strike and striked share one Kw, and highlight, chcbpat and cb all
        // set the background.
        add(t, &Reader::characterWord,
            {
                {"plain", Kw::Plain},
                {"b", Kw::B},
                {"i", Kw::I},
                {"ul", Kw::Ul},
                {"ulnone", Kw::UlNone},
                {"strike", Kw::Strike},
                {"striked", Kw::Strike},
                {"sub", Kw::Sub},
                {"super", Kw::Super},
                {"nosupersub", Kw::NoSuperSub},
                {"up", Kw::Up},
                {"dn", Kw::Dn},
                {"fs", Kw::Fs},
                {"cf", Kw::Cf},
                {"v", Kw::V},
                {"highlight", Kw::Background},
                {"chcbpat", Kw::Background},
                {"cb", Kw::Background},
                {"caps", Kw::Caps},
                {"scaps", Kw::SmallCaps},
            });
        // Every kind of underline is an underline here.
        for (const char *name :
             {"uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
              "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave", "ulhair"})
            t.emplace(name, Keyword{&Reader::characterWord, Kw::Ul});
        // Paragraph words. column is read as a plain paragraph break, qd as justified, and lin and
        // rin as li and ri.
        add(t, &Reader::paragraphWord,
            {
                {"par", Kw::Par},
                {"page", Kw::Page},
                {"sect", Kw::Sect},
                {"column", Kw::Par},
                {"pagebb", Kw::PageBreakBefore},
                {"sl", Kw::Sl},
                {"slmult", Kw::SlMult},
                {"pard", Kw::Pard},
                {"ql", Kw::Ql},
                {"qr", Kw::Qr},
                {"qc", Kw::Qc},
                {"qj", Kw::Qj},
                {"qd", Kw::Qj},
                {"li", Kw::Li},
                {"lin", Kw::Li},
                {"ri", Kw::Ri},
                {"rin", Kw::Ri},
                {"fi", Kw::Fi},
                {"sb", Kw::Sb},
                {"sa", Kw::Sa},
                {"tx", Kw::Tx},
                {"tb", Kw::Tx},
                {"tqr", Kw::Tqr},
                {"tqc", Kw::Tqc},
                {"tqdec", Kw::Tqdec},
                {"line", Kw::Line},
                {"u", Kw::U},
            });
        // Named characters are passed to paragraphWord as Kw::Char, with their UTF-16 value in the
        // entry's ch field.
        for (const auto &[name, ch] : std::initializer_list<std::pair<std::string_view, char16_t>>{
                 {"emdash", 0x2014},
                 {"endash", 0x2013},
                 {"bullet", 0x2022},
                 {"lquote", 0x2018},
                 {"rquote", 0x2019},
                 {"ldblquote", 0x201C},
                 {"rdblquote", 0x201D},
                 {"emspace", 0x2003},
                 {"enspace", 0x2002},
                 {"qmspace", 0x2005},
                 {"zwj", 0x200D},
                 {"zwnj", 0x200C},
             })
            t.emplace(name, Keyword{&Reader::paragraphWord, Kw::Char, ch});
        // Table words. nestcell and nestrow map to the same Kw as cell and row, and tab is listed
        // here with the table words as well.
        add(t, &Reader::tableWord,
            {
                {"trowd", Kw::Trowd},
                {"clvmgf", Kw::CellMergeFirst},
                {"clvmrg", Kw::CellMerged},
                {"clvertalt", Kw::CellTop},
                {"clvertalc", Kw::CellMiddle},
                {"clvertalb", Kw::CellBottom},
                {"cellx", Kw::Cellx},
                {"intbl", Kw::Intbl},
                {"clbrdrt", Kw::CellBorder},
                {"clbrdrb", Kw::CellBorder},
                {"clbrdrl", Kw::CellBorder},
                {"clbrdrr", Kw::CellBorder},
                {"trbrdrt", Kw::CellBorder},
                {"trbrdrb", Kw::CellBorder},
                {"trbrdrl", Kw::CellBorder},
                {"trbrdrr", Kw::CellBorder},
                {"tab", Kw::Tab},
                {"cell", Kw::Cell},
                {"nestcell", Kw::Cell},
                {"row", Kw::Row},
                {"nestrow", Kw::Row},
            });
        // Picture words. bin is listed so that dispatch can find it, but dispatch handles it
        // itself before any handler would be called.
        add(t, &Reader::pictureWord,
            {
                {"pngblip", Kw::PngBlip},
                {"jpegblip", Kw::JpegBlip},
                {"picwgoal", Kw::PicWGoal},
                {"pichgoal", Kw::PicHGoal},
                {"picscalex", Kw::PicScaleX},
                {"picscaley", Kw::PicScaleY},
                {"picw", Kw::PicW},
                {"pich", Kw::PicH},
                {"bin", Kw::Bin},
            });
        // Destinations whose content is never shown as text.
        for (const char *name : {"stylesheet",
                                 "info",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "object",
                                 "xe",
                                 "tc",
                                 "txe",
                                 "rxe",
                                 "bkmkstart",
                                 "bkmkend",
                                 "annotation",
                                 "atnid",
                                 "atnauthor",
                                 "listtable",
                                 "listoverridetable",
                                 "revtbl",
                                 "rsidtbl",
                                 "filetbl",
                                 "pn",
                                 "template",
                                 "private",
                                 "comment",
                                 "title",
                                 "author",
                                 "operator",
                                 "keywords",
                                 "subject",
                                 "doccomm",
                                 "company",
                                 "pgdsctbl",
                                 "objdata",
                                 "datafield",
                                 "themedata",
                                 "colorschememapping",
                                 "latentstyles",
                                 "datastore",
                                 "xmlnstbl",
                                 "generator",
                                 "userprops",
                                 "docvar",
                                 "fchars",
                                 "lchars"})
            t.emplace(name, Keyword{&Reader::destinationWord, Kw::SkipDest});
        return t;
    }();
    return table;
}

} // namespace

// Looks the word up and either calls its handler with a ControlWord or drops it. An unknown word
// after \* marks its group as Skip and as owning that destination, so all of {\*\foo text} is
// dropped and popGroup ends the destination. An unknown word without the star is simply ignored.
void Reader::dispatch(std::string_view word, bool hasParam, int param)
{
    GroupState &s = state();
    const Table &table = keywords();
    const auto found = table.find(word);
    if (found == table.end()) {
        if (s.starred && !s.ownsDestination) {
            s.dest = Destination::Skip;
            s.ownsDestination = true;
        }
        return;
    }
    const Keyword &keyword = found->second;
    // This check comes before the Skip test so that binary data is stepped over even inside
    // skipped groups. Example: \bin100 with 40 bytes left gives length 40, and m_pos moves to the
    // end of the data.
    if (keyword.kw == Kw::Bin) {
        // Binary data is skipped wherever it stands, or it would be read as RTF.
        const qsizetype length = std::clamp<qsizetype>(param, 0, m_size - m_pos);
        // Bytes that would push the picture past maxPictureBytes are dropped, but they are still
        // stepped over.
        if (s.dest == Destination::Picture && m_picture.bytes.size() + length <= maxPictureBytes)
            m_picture.bytes.append(m_data + m_pos, length);
        m_pos += length;
        return;
    }
    if (s.dest == Destination::Skip)
        return;
    if (s.dest == Destination::Upr) {
        if (keyword.kw == Kw::Ud)
            s.dest = Destination::Text;
        return;
    }
    (this->*keyword.handler)(ControlWord{keyword.kw, keyword.ch, hasParam, param});
}

} // namespace richtext::rtfreader
