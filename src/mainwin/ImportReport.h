#pragma once
// The window between choosing a source and reading it in: what the import
// would change, counted and listed row by row, before anything is written.
// "Einlesen" runs the import the main window hands in; a refusal shows its
// messages here and the window stays, with nothing changed.

#include "app/Form.h"
#include "transfer/ChangeReport.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;

class TfrmImport : public Form<QDialog> {
    Q_OBJECT
public:
    // What "Einlesen" did: done, or the messages why nothing changed (none
    // when the user stopped it).
    struct Outcome {
        bool done = false;
        QStringList messages;
    };

    // `source`: the workbook or folder as the user chose it.
    TfrmImport(QWidget *parent, const QString &source, std::function<Outcome()> import);

    // The dry run's records; `notes` are said once above them (how a file was read).
    void showChanges(const QList<transfer::Change> &changes, const QStringList &notes = {});
    // The source is refused: its messages, and nothing can be read in.
    void showRefusal(const QStringList &messages);
    bool imported() const { return m_imported; }

    void pbEinlesenClick();
    void pbHilfeClick();

    // Column titles of the list, in order.
    static QStringList columnTitles();
    // One record as a screen reader reads its row.
    static QString lineOf(const transfer::Change &change);

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMessages(const QString &heading, const QStringList &messages);

    std::function<Outcome()> m_import;
    bool m_imported = false;
    QWidget *m_firstFocus = nullptr; // the list, or the messages of a refusal
    QLabel *m_lblQuelle = nullptr;
    QLabel *m_lblNeu = nullptr;
    QLabel *m_lblEntfernt = nullptr;
    QLabel *m_lblUmbenannt = nullptr;
    QLabel *m_lblGeaendert = nullptr;
    QLabel *m_lblHinweise = nullptr;
    QLabel *m_lblKonflikte = nullptr;
    QLabel *m_lblListe = nullptr;
    QTreeView *m_tvAenderungen = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_lblMeldungen = nullptr;
    QPlainTextEdit *m_memoMeldungen = nullptr;
    QPushButton *m_pbEinlesen = nullptr;
    QPushButton *m_pbAbbrechen = nullptr;
    QPushButton *m_pbHilfe = nullptr;
};
