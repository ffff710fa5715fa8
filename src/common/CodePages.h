#pragma once
// The single- and double-byte code pages that documents name by number
// (RTF's \ansicpg and font character sets), read as byte tables.

#include <QStringDecoder>
#include <array>

namespace codepages {

// A code page as a table of its single bytes; lead bytes of a double-byte
// code page are decoded in pairs.
struct CodePage {
    std::array<char16_t, 256> single{};
    std::array<bool, 256> lead{};
    bool doubleByte = false;
    QStringDecoder pairs; // for the double-byte characters
};

// Whether the number is a code page writers use; any other reads as
// Windows-1252.
bool known(int number);

// The table of a code page; Windows-1252 where the platform lacks it.
CodePage make(int number);

// The code page of a Windows character set number; 0 for the ANSI set and
// any set without a code page of its own.
int ofCharset(int charset);

} // namespace codepages
