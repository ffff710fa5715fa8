#pragma once
// The character properties of a run of RTF text, as the reader collects
// them and the writer compares them: numbers into the document's font and
// colour tables rather than fonts and colours.

namespace richtext {

struct CharProps {
    int font = -1; // font table number, -1 = the document's default font
    int halfPoints = 24;
    int color = 0;      // colour table index, 0 = automatic
    int background = 0; // colour table index, 0 = none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false; // \v: kept out of the text
    char valign = 0;     // 0 normal, 1 subscript, 2 superscript
    char caps = 0;       // 0 as written, 1 all capitals, 2 small capitals
    int link = -1;       // index of the hyperlink target, -1 = none
    bool operator==(const CharProps &) const = default;
};

} // namespace richtext
