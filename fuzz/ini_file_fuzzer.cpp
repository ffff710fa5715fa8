// Feeds arbitrary bytes as the settings file: reading may not crash, and a
// written value must read back while every other value stays as it was.

#include "app/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// A section and key as the program spells them; the fuzzer hands both to IniBatch as Latin-1 text.
struct Key {
    const char *section;
    const char *key;
};

// Real names of the program, and their spellings in other case.
const Key Keys[] = {
    {"FILTER", "PLZ von"},     {"FILTER", "PLZ bis"},    {"FILTER", "Alle PLZ"}, {"filter", "alle adresstypen"},
    {"DRUCKER", "Rand links"}, {"Drucker", "Rand oben"}, {"NOTIZEN", "Breite"},  {"MAIN", "Position X"},
};
// Matches only Keys[0]; the entries spelled in other case belong to other keys or sections, so
// their values must survive the write.
const Key Written = {"FILTER", "PLZ von"};

// The same case-blind rule IniBatch uses to match names, so the fuzzer picks out the written pair
// as the reader would.
bool sameName(const char *a, const char *b)
{
    return QString::fromLatin1(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A file system in memory: the writer syncs every file it writes.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/ini-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + "/ini-fuzz-XXXXXX");
    const QString fileName = dir.filePath(QStringLiteral("Tourbuch.Ini"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    QString before[std::size(Keys)];
    {
        const IniBatch ini(fileName);
        for (size_t i = 0; i < std::size(Keys); ++i) {
            before[i] = ini.readString(QString::fromLatin1(Keys[i].section), QString::fromLatin1(Keys[i].key),
                                       QStringLiteral("<none>"));
            int value = 0;
            // The result is dropped; the call only runs each value's text through the integer
            // parser.
            IniFile::parseInteger(before[i], &value);
        }
    }
    {
        IniBatch ini(fileName);
        ini.writeInteger(QString::fromLatin1(Written.section), QString::fromLatin1(Written.key), 12345);
        ini.commit();
    }
    // A fresh batch reads the committed file from disk again, not the document the writer held in
    // memory.
    const IniBatch again(fileName);
    for (size_t i = 0; i < std::size(Keys); ++i) {
        // For Keys[1], "FILTER"/"PLZ bis", the section matches but the key does not, so written is
        // false and the old value is expected.
        const bool written = sameName(Keys[i].section, Written.section) && sameName(Keys[i].key, Written.key);
        const QString now = again.readString(QString::fromLatin1(Keys[i].section), QString::fromLatin1(Keys[i].key),
                                             QStringLiteral("<none>"));
        // 12345 must come back as the text QString::number gives for it.
        const QString expected = written ? QStringLiteral("12345") : before[i];
        if (now != expected) {
            fprintf(stderr, "[%s] %s: expected \"%s\", read \"%s\"\n", Keys[i].section, Keys[i].key,
                    qPrintable(expected), qPrintable(now));
            std::abort();
        }
    }
    return 0;
}
