// tourbuch-bench: the program's speed and memory beside its peers, on a
// full demo database, in one repeatable run. It measures and reports; it
// exits 0 whether the goals are met or not.
//
//   tourbuch-bench [--rounds N] [--addresses N] [--dir DIR] [--only NAME,...]
//
// --dir keeps the database in DIR (made there when it has none), so that a
// profiler can run one figure again without making it anew.

#include "Bench.h"
#include "Database.h"
#include "Figures.h"

#include "app/Application.h"
#include "controls/Modal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace bench {

// The order here is the order figures run in and rows are printed; the names are what --only
// matches and what the usage text lists.
std::vector<Figure> allFigures()
{
    return {
        {QStringLiteral("start"), startFigure},
        {QStringLiteral("switch"), switchFigure},
        {QStringLiteral("go-to"), gotoFigure},
        {QStringLiteral("filter"), filterFigure},
        {QStringLiteral("filter-again"), filterAgainFigure},
        {QStringLiteral("rtf"), rtfFigures},
        {QStringLiteral("move-notes"), moveWithNotesFigure},
        {QStringLiteral("mail-merge"), mailMergeFigure},
        {QStringLiteral("preview"), previewFigure},
        {QStringLiteral("memory"), memoryFigure},
        {QStringLiteral("import"), importFigure},
        {QStringLiteral("list-output"), listOutputFigure},
        {QStringLiteral("search"), searchFigures},
        {QStringLiteral("pdf-save"), pdfSaveFigure},
    };
}

namespace {

// The handler that was installed before ours, set in main before anything is logged.
QtMessageHandler standardMessageHandler = nullptr;

// The offscreen platform warns about every window shown; nothing to learn there.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only these two offscreen messages are dropped; every other message goes on to the former
    // handler.
    if (!message.contains(QLatin1String("does not support propagateSizeHints"))
        && !message.contains(QLatin1String("does not support raise")))
        standardMessageHandler(type, context, message);
}

// Five rounds and 65536 addresses unless the command line says otherwise.
struct Options {
    int rounds = 5;
    int addresses = 65536;
    QString dir;
    QStringList only;
};

QString number(double value, const QString &unit)
{
    // No unit means a count with no decimals; otherwise values below 10 get two decimals and the
    // rest one, so 3.456 ms prints "3.46" and 12.34 ms prints "12.3".
    const int decimals = unit.isEmpty() ? 0 : value < 10 ? 2 : 1;
    return QString::number(value, 'f', decimals);
}

QString loadAverage()
{
    // /proc/loadavg exists only on Linux; elsewhere "?" is printed.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The first three fields are the 1, 5 and 15 minute load averages.
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The lowest and highest ratio of the rounds, "-" where there is none.
QString spreadText(const Row &row)
{
    // A spread needs both ends.
    if (!row.lowestRatio || !row.highestRatio)
        return QStringLiteral("-");
    return QString::number(*row.lowestRatio, 'f', 2) + QStringLiteral("–") + QString::number(*row.highestRatio, 'f', 2);
}

// All lines are built first, so each column can be padded to the widest entry among them, header
// included.
void printTable(const std::vector<Row> &rows, QTextStream &out)
{
    const QStringList header = {QStringLiteral("figure"), QStringLiteral("ours"),   QStringLiteral("peer"),
                                QStringLiteral("ratio"),  QStringLiteral("spread"), QStringLiteral("goal"),
                                QStringLiteral("met")};
    std::vector<QStringList> lines{header};
    for (const Row &row : rows) {
        // The unit gets a leading space, giving "12.3 ms"; an empty unit adds nothing.
        const QString unit = row.unit.isEmpty() ? QString() : QLatin1Char(' ') + row.unit;
        const auto ratio = row.ratio();
        lines.push_back({row.figure, number(row.ours, row.unit) + unit,
                         row.peer ? number(*row.peer, row.unit) + unit : QStringLiteral("-"),
                         ratio ? QString::number(*ratio, 'f', 2) : QStringLiteral("-"), spreadText(row), row.goalText(),
                         row.met() ? QStringLiteral("yes") : QStringLiteral("NO")});
    }
    std::vector<qsizetype> widths(header.size(), 0);
    for (const QStringList &line : lines)
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], line[i].size());
    for (const QStringList &line : lines) {
        QString text;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Names left, figures right.
            text += i == 0 ? line[i].leftJustified(widths[0])
                           : QStringLiteral("  ") + line[i].rightJustified(widths[size_t(i)]);
        }
        out << text << '\n';
    }
}

void printMisses(const std::vector<Row> &rows, QTextStream &out)
{
    // Each failure of a row gets a line; a row that misses its goal but has no failures gets one
    // line with its value and goal instead.
    for (const Row &row : rows) {
        for (const QString &failure : row.failures)
            out << "miss: " << row.figure << ": " << failure << '\n';
        if (row.met() || !row.failures.isEmpty())
            continue;
        const auto ratio = row.ratio();
        // With a ratio goal the ratio is shown, 0 when there is none; otherwise our own value is
        // shown.
        const double value = row.ratioGoal ? ratio.value_or(0) : row.ours;
        out << "miss: " << row.figure << ": " << (row.ratioGoal ? "ratio " : "") << number(value, QStringLiteral("x"))
            << " against " << row.goalText();
        if (row.mustGoal && value > *row.mustGoal)
            out << ", above the limit";
        out << '\n';
    }
}

// args[0] is the program and is skipped; each option takes the next argument as its value and
// skips it. An unknown option, a missing value or a number not above 0 such as "--rounds 0"
// returns false; a repeated option keeps its last value.
bool parse(const QStringList &args, Options &options)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const QString value = args.value(i + 1);
        if (arg == QLatin1String("--rounds") && value.toInt() > 0)
            options.rounds = value.toInt();
        else if (arg == QLatin1String("--addresses") && value.toInt() > 0)
            options.addresses = value.toInt();
        else if (arg == QLatin1String("--dir") && !value.isEmpty())
            options.dir = value;
        else if (arg == QLatin1String("--only") && !value.isEmpty())
            options.only = value.split(QLatin1Char(','));
        else
            return false;
        ++i;
    }
    return true;
}

int run(int argc, char **argv)
{
    // The application exists before the arguments are read, as app.arguments() needs it.
    TourbuchApplication app(argc, argv);
    controls::Modal::setTestMode(true);
    QTextStream out(stdout);
    Options options;
    if (!parse(app.arguments(), options)) {
        out << "usage: tourbuch-bench [--rounds N] [--addresses N] [--dir DIR] [--only NAME,...]\nfigures:";
        for (const Figure &figure : allFigures())
            out << ' ' << figure.name;
        out << '\n';
        return 2;
    }

    // Without --dir the database lives in a temporary directory removed when run returns; with it
    // the database stays.
    std::unique_ptr<QTemporaryDir> temporary;
    QString dir = options.dir;
    if (dir.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tourbuch-bench-XXXXXX"));
        dir = temporary->path();
    }
    // Absolute and with a trailing slash, as figures append file names to it directly.
    dir = QDir(dir).absolutePath() + QLatin1Char('/');
    QDir().mkpath(dir);

    Context context;
    context.programDir = dir;
    context.executable = QCoreApplication::applicationFilePath();
    context.rounds = options.rounds;
    context.addresses = options.addresses;

    // The database is made only when ADRE.FFD is missing, so a kept --dir is reused as it is.
    if (!QFileInfo::exists(dir + QStringLiteral("ADRE.FFD"))) {
        out << "making a demo database of " << options.addresses << " addresses in " << dir << " ..." << Qt::endl;
        makeDemoDatabase(dir, options.addresses);
    }
    chooseCategories(dir);
    useProgramDirectory(dir);
    const filter::FilterResult marks = filter::FilterPass(allFiveRestrictions()).run();
    // The total found in the database replaces the requested count, so the row checks match a
    // reused database of another size.
    context.addresses = marks.total;
    out << "addresses: " << marks.total << ", passing the filter with all five restrictions: " << marks.passed
        << "\nrounds: " << context.rounds << " after one warm-up; times are medians\n"
        << "load average before: " << loadAverage() << "\n\n"
        << Qt::flush;

    std::vector<Row> rows;
    // With --only, figures not named are skipped; rows keep the order of allFigures.
    for (const Figure &figure : allFigures()) {
        if (!options.only.isEmpty() && !options.only.contains(figure.name))
            continue;
        for (Row &row : figure.measure(context))
            rows.push_back(std::move(row));
    }
    printTable(rows, out);
    out << "\nload average after: " << loadAverage() << "\n";
    printMisses(rows, out);
    return 0;
}

} // namespace

} // namespace bench

int main(int argc, char **argv)
{
    // Windows are measured without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The handler is installed before any Qt object exists, so no warning passes unfiltered.
    bench::standardMessageHandler = qInstallMessageHandler(bench::quietOffscreenWarnings);
    try {
        // Exactly four arguments beginning with --memory mean a child started by memoryFigure.
        if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
            return bench::memoryChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return bench::run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tourbuch-bench: %s\n", e.what());
        return 1;
    }
}
