// Feeds arbitrary bytes as a workbook: reading may refuse it with a German
// message, but never crash, hang or run out of memory.

#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/xlsx-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + "/xlsx-fuzz-XXXXXX");
    const QString fileName = dir.filePath(QStringLiteral("mappe.xlsx"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        // A small budget keeps an archive that unpacks to gigabytes quick.
        const QList<workbook::Sheet> sheets = workbook::read(fileName, workbook::ReadLimits{64 << 20});
        for (const workbook::Sheet &sheet : sheets) {
            for (const QStringList &row : sheet.rows) {
                if (row.size() != sheet.rows.first().size())
                    std::abort();
            }
        }
    } catch (const workbook::Error &) {
    }
    return 0;
}
