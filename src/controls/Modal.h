#pragma once
// The one way the program shows platform modal interactions: message boxes,
// the save-file dialog, the printer set-up dialog and printing. A test sets
// the next answer beforehand, so that no test ever blocks in a modal loop;
// while it does, every box asked for is recorded for the test to read.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;
class QPrinter;

namespace controls {

class Modal {
public:
    // Information box with one OK button.
    static void information(QWidget *parent, const QString &text);
    // The application's standard error box.
    static void error(QWidget *parent, const QString &text);
    // The title of every box: the application's title, as the platform names
    // the application's own messages. Without one, the display name.
    static void setApplicationTitle(const QString &title);
    static QString applicationTitle();

    // A warning with a choice of buttons (German texts); returns the index
    // of the one chosen. `defaultButton` has the focus and takes Enter;
    // Escape and closing the box choose `escapeButton`.
    static int question(QWidget *parent, const QString &text, const QStringList &buttons, int defaultButton,
                        int escapeButton);

    // Save-file dialog; empty when cancelled.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                const QString &filter, const QString &defaultSuffix = QString());

    // The file dialog of the data exchange: `filters` in the order offered,
    // each "Text (*.ext)" or, for a folder of files, "Text (*.ext)" too.
    // Saving, a name typed without extension gets that of the chosen
    // filter; a filter of "(*)" leaves it as typed (a folder to make).
    // Empty when cancelled; in test mode the next queued file name.
    enum class FileAccess { Open, Save };
    static QString transferFileName(QWidget *parent, FileAccess access, const QString &caption,
                                    const QString &directory, const QStringList &filters);

    // Printer set-up dialog on the given printer; true when accepted.
    static bool printerSetup(QWidget *parent, QPrinter &printer);

    // Printing: `job` paints on the printer and tells whether it could.
    // In test mode the job goes to the next queued PDF file instead of the
    // printer, or, with none queued, is only counted.
    static bool print(QWidget *parent, QPrinter &printer, const std::function<bool(QPrinter &)> &job);

    // --- test seam ---
    // While a test answers, no box is shown: information and error boxes
    // are only recorded, file dialogs and printer set-up take the next
    // answer (or cancel when none is queued).
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextFileName(const QString &fileName);
    static void setNextPrinterSetup(bool accept);
    static void setNextPrintFile(const QString &pdfFileName);
    // The button index the next question is answered with; without one
    // queued it takes its default.
    static void setNextAnswer(int button);
    // True when the next print job goes to a queued PDF file.
    static bool printRedirected();
    // Print jobs asked for since test mode was set or this was last called.
    static int takePrintCount();
    // Printer set-up dialogs asked for, counted the same way.
    static int takePrinterSetupCount();
    struct Shown {
        enum Kind { Information, Error, Question } kind;
        QString text;
        QString title;
    };
    // The boxes recorded in test mode since it was set or this was last called.
    static QList<Shown> takeShown();
    // The folder the last save-file dialog started in.
    static QString lastSaveDirectory();
    // The choices it offered.
    static QString lastSaveFilter();
};

} // namespace controls
