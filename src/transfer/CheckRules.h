#pragma once
// The rules of `tourbuch-db check`: table files, columns, indexes and what
// the program relies on in the address table and the link tables.

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace transfer {

// Collects the findings; hands each line to `print` when one is given, as
// check shows them.
class CheckReport {
public:
    explicit CheckReport(std::function<void(const QString &line)> print = {}) : m_print(std::move(print)) {}
    void error(const QString &kind, const QString &text) { add(kind, QStringLiteral("Fehler: "), text, m_errors); }
    void hint(const QString &kind, const QString &text) { add(kind, QStringLiteral("Hinweis: "), text, m_hints); }

    // Prints how many findings of each kind were not printed.
    void finish();
    int errors() const { return m_errors; }
    int hints() const { return m_hints; }
    const QStringList &errorTexts() const { return m_errorTexts; }

private:
    void add(const QString &kind, const QString &prefix, const QString &text, int &counter);

    std::function<void(const QString &line)> m_print;
    std::map<QString, int> m_perKind;
    QStringList m_errorTexts;
    int m_errors = 0;
    int m_hints = 0;
};

// Every rule over the twelve table files in the directory. Pictures are
// decoded unless the caller wrote the tables from pictures it decoded itself.
enum class PictureCheck { Decode, AlreadyDecoded };
void checkDatabase(const QDir &directory, CheckReport &report, PictureCheck pictures = PictureCheck::Decode);

} // namespace transfer
