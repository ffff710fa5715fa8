/*
 * Builds a demo address database in a directory. It first creates an empty file for each table
 * definition, then fills the tables with recursive SQL. Each category table gets a fixed number of
 * rows and its own selection pattern. Addresses get generated names, postal codes and types, and
 * three link tables tie each address to up to three entries of a category. Each table is filled
 * through its own connection and transaction, and the address and link tables stay empty when the
 * count is not positive.
 */
#include "LargeDatabase.h"

#include "data/Schema.h"
#include "data/Session.h"

#include <QDir>

namespace filterdemo {

void makeLargeDatabase(const QString &dir, int addresses)
{
    // The trailing slash lets each table name be appended directly, as in base + "ADRE" + ".FFD".
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
    for (const data::TableDef &t : data::addressDatabase())
        data::createTableFile(base + t.name + QStringLiteral(".FFD"), t);

    // Opens the file of one table under that table's name and runs all statements inside one
    // transaction, committing only after the last one has run.
    const auto run = [&](const QString &table, const QStringList &statements) {
        auto conn = data::Session::instance().connect(base + table + QStringLiteral(".FFD"), table);
        data::Transaction tx(*conn);
        for (const QString &sql : statements)
            conn->exec(sql);
        tx.commit();
    };
    // Counts i from 0 to addresses - 1; for 65536 addresses that is 0..65535. Each insert that
    // uses this prefix selects from n.
    const QString ids = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                            .arg(addresses - 1);
    // Numbers the category IDs from 1 to count, and `chosen` is a condition on i that sets the
    // _SEL flag; for ATYP that gives five rows with IDs 1 to 3 selected.
    const auto category = [&](const QString &t, int count, const QString &chosen) {
        run(t, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                               "INSERT INTO %1 (%1_ID, %1_NAME, %1_SEL) SELECT i, '%1 ' || i, "
                               "CASE WHEN %3 THEN 1 ELSE 0 END FROM n")
                    .arg(t)
                    .arg(count)
                    .arg(chosen)});
    };
    category(QStringLiteral("ATYP"), 5, QStringLiteral("i IN (1, 2, 3)"));
    category(QStringLiteral("RAUM"), 20, QStringLiteral("i % 3 = 0"));
    category(QStringLiteral("STIL"), 30, QStringLiteral("i % 4 <> 0"));
    category(QStringLiteral("LOKA"), 10, QStringLiteral("i % 2 = 1"));

    // The anchor row SELECT 0 in `ids` would still yield i = 0 for a count of 0, so returning here
    // keeps ADRE and the link tables empty.
    if (addresses <= 0)
        return;
    // For i = 1, the postal code is (7919 % 99999) + 1 = 7920, written as "07920", and the type is
    // 1 + 3 % 5 = 4. Every mark starts at 0.
    run(QStringLiteral("ADRE"),
        {ids
         + QStringLiteral("INSERT INTO ADRE (ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_ORT, ADRE_PLZ, ADRE_TYP, "
                          "ADRE_SEL) SELECT i, i + 1, printf('Adresse %06d', i), 'Orbenland', "
                          "printf('%05d', (i * 7919) % 99999 + 1), 1 + (i * 3) % 5, 0 FROM n")});
    // Pairs each address with j = 0, 1 and 2. For ADRA and i = 0, j = 0 gives RAUM 1 and is kept
    // because (0 + 0 + 7) % 4 = 3. j = 1 gives RAUM 8 but is dropped because (17 + 7) % 4 = 0. j =
    // 2 gives RAUM 15 and is kept. DISTINCT removes a pair when two values of j land on the same
    // ID.
    const auto link = [&](const QString &t, const QString &field, int count, int salt) {
        run(t, {ids
                + QStringLiteral(", k(j) AS (VALUES (0), (1), (2)) "
                                 "INSERT INTO %1 (ADRE_ID, %2) SELECT DISTINCT i, 1 + (i * 13 + j * %4) % %3 "
                                 "FROM n, k WHERE (i * 31 + j * 17 + %4) % 4 <> 0")
                      .arg(t, field)
                      .arg(count)
                      .arg(salt)});
    };
    link(QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), 20, 7);
    link(QStringLiteral("ADST"), QStringLiteral("STIL_ID"), 30, 11);
    link(QStringLiteral("ADLO"), QStringLiteral("LOKA_ID"), 10, 5);
}

} // namespace filterdemo
