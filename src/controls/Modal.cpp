/*
 * Routes every message box, file dialog, printer set-up and print job through one process-wide
 * SeamState. In test mode, calls record boxes and take answers queued by the setNext functions
 * instead of opening dialogs, and the take functions read and reset the counters and records.
 * Outside test mode, on the offscreen platform and with no mode chosen, box texts go to standard
 * error. setTestMode resets the whole state, so answers must be queued after it.
 */
#include "Modal.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QQueue>
#include <cstdio>

namespace controls {

namespace {
struct SeamState {
    bool testMode = false;
    // Set by setTestMode even when it switches test mode off, which ends the standard-error
    // fallback.
    bool modeChosen = false; // a test chose real boxes or recorded ones
    QQueue<QString> fileNames;
    QQueue<bool> printerSetups;
    QQueue<QString> printFiles;
    QQueue<int> answers;
    int printCount = 0;
    int printerSetupCount = 0;
    QList<Modal::Shown> shown;
    QString saveDirectory;
    QString saveFilter;
};
SeamState &seam()
{
    static SeamState s;
    return s;
}

// On a platform without a screen (offscreen) nobody could answer a box:
// its text goes to standard error and it counts as answered with OK. A test
// that asked for real boxes answers them itself.
bool noScreen(const QString &text)
{
    // Once a test has chosen a mode, even real boxes, nothing is diverted here.
    if (seam().modeChosen || QGuiApplication::platformName() != QLatin1String("offscreen"))
        return false;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    return true;
}

QString &title()
{
    static QString t;
    return t;
}
} // namespace

void Modal::setApplicationTitle(const QString &text)
{
    title() = text;
}

QString Modal::applicationTitle()
{
    return title().isEmpty() ? QApplication::applicationDisplayName() : title();
}

void Modal::information(QWidget *parent, const QString &text)
{
    if (seam().testMode) {
        seam().shown.append({Shown::Information, text, applicationTitle()});
        return;
    }
    if (noScreen(text))
        return;
    QMessageBox box(QMessageBox::Information, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

void Modal::error(QWidget *parent, const QString &text)
{
    if (seam().testMode) {
        seam().shown.append({Shown::Error, text, applicationTitle()});
        return;
    }
    if (noScreen(text))
        return;
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

int Modal::question(QWidget *parent, const QString &text, const QStringList &buttons, int defaultButton,
                    int escapeButton)
{
    if (seam().testMode) {
        seam().shown.append(
            {Shown::Question, text + QLatin1Char('\n') + buttons.join(QLatin1Char('|')), applicationTitle()});
        // A queued answer is returned as is, without checking it against the number of buttons.
        return seam().answers.isEmpty() ? defaultButton : seam().answers.dequeue();
    }
    // Without a screen the default button counts as chosen.
    if (noScreen(text))
        return defaultButton;
    QMessageBox box(QMessageBox::Warning, applicationTitle(), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> made;
    for (const QString &label : buttons)
        made << box.addButton(label, QMessageBox::ActionRole);
    // value() gives nullptr for an index outside the list, so -1 sets no default or escape button.
    box.setDefaultButton(qobject_cast<QPushButton *>(made.value(defaultButton)));
    box.setEscapeButton(made.value(escapeButton));
    box.exec();
    const int chosen = int(made.indexOf(box.clickedButton()));
    // A close that clicked none of the added buttons maps to escapeButton.
    return chosen < 0 ? escapeButton : chosen;
}

QString Modal::saveFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                            const QString &defaultSuffix)
{
    // Recorded before the test-mode return, so a test can check what a dialog it answered offered.
    seam().saveDirectory = directory;
    seam().saveFilter = filter;
    if (seam().testMode)
        return seam().fileNames.isEmpty() ? QString() : seam().fileNames.dequeue();
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(defaultSuffix);
        // A name typed without extension gets that of the file type chosen.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &chosen) {
            const qsizetype star = chosen.indexOf(QLatin1String("*."));
            if (star < 0)
                return;
            // "Tabellen (*.csv *.txt)" gives "csv *.txt)", then "csv *.txt", then "csv". "(*.*)"
            // gives "*" and leaves the suffix unchanged.
            const QString suffix = chosen.mid(star + 2).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
            if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*')))
                dialog.setDefaultSuffix(suffix);
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString Modal::transferFileName(QWidget *parent, FileAccess access, const QString &caption, const QString &directory,
                                const QStringList &filters)
{
    seam().saveDirectory = directory;
    // Joined with ";;" as in QFileDialog filter strings.
    seam().saveFilter = filters.join(QStringLiteral(";;"));
    if (seam().testMode)
        return seam().fileNames.isEmpty() ? QString() : seam().fileNames.dequeue();
    QFileDialog dialog(parent, caption, directory);
    dialog.setNameFilters(filters);
    const bool save = access == FileAccess::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        const auto suffixOf = [](const QString &filter) {
            const qsizetype star = filter.indexOf(QLatin1String("*."));
            return star < 0 ? QString()
                            : filter.mid(star + 2).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(' '), 0, 0);
        };
        // An empty filter list gives an empty suffix.
        dialog.setDefaultSuffix(suffixOf(filters.value(0)));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, suffixOf](const QString &chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool Modal::printerSetup(QWidget *parent, QPrinter &printer)
{
    if (seam().testMode) {
        ++seam().printerSetupCount;
        // With no answer queued, the set-up counts as cancelled.
        return !seam().printerSetups.isEmpty() && seam().printerSetups.dequeue();
    }
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool Modal::print(QWidget *parent, QPrinter &printer, const std::function<bool(QPrinter &)> &job)
{
    Q_UNUSED(parent);
    // Outside test mode the job paints straight on the caller's printer.
    if (!seam().testMode)
        return job(printer);
    ++seam().printCount;
    // With no file queued, the job never runs and is reported as printed.
    if (seam().printFiles.isEmpty())
        return true;
    // The caller's output format and file name are saved and restored around the job, so the
    // printer is left as it came in.
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString fileName = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(seam().printFiles.dequeue());
    const bool printed = job(printer);
    printer.setOutputFileName(fileName);
    printer.setOutputFormat(format);
    return printed;
}

void Modal::setTestMode(bool on)
{
    // Replaces the whole state: queues, counters, records and last dialog settings are cleared.
    seam() = SeamState{};
    seam().testMode = on;
    seam().modeChosen = true;
}

bool Modal::testMode()
{
    return seam().testMode;
}
void Modal::setNextFileName(const QString &fileName)
{
    seam().fileNames.enqueue(fileName);
}
void Modal::setNextPrinterSetup(bool accept)
{
    seam().printerSetups.enqueue(accept);
}
void Modal::setNextAnswer(int button)
{
    seam().answers.enqueue(button);
}
void Modal::setNextPrintFile(const QString &pdfFileName)
{
    seam().printFiles.enqueue(pdfFileName);
}
bool Modal::printRedirected()
{
    return seam().testMode && !seam().printFiles.isEmpty();
}

int Modal::takePrintCount()
{
    const int count = seam().printCount;
    seam().printCount = 0;
    return count;
}

int Modal::takePrinterSetupCount()
{
    const int count = seam().printerSetupCount;
    seam().printerSetupCount = 0;
    return count;
}

QString Modal::lastSaveDirectory()
{
    return seam().saveDirectory;
}
QString Modal::lastSaveFilter()
{
    return seam().saveFilter;
}

QList<Modal::Shown> Modal::takeShown()
{
    QList<Shown> out;
    // swap returns the records and leaves the stored list empty.
    out.swap(seam().shown);
    return out;
}

} // namespace controls
