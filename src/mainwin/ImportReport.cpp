/*
 * Builds the window that previews an import before anything is written. The constructor lays out a
 * note on the source, six count labels, a read-only list of changes and a message pane that starts
 * hidden, then shows an empty report. showChanges fills the counts and rows from transfer::Change
 * records. showRefusal and pbEinlesenClick write to the pane through showMessages. "Einlesen"
 * calls the import function the constructor was given: success closes the window with accept, a
 * stop without messages lets the user try again, and any messages become a refusal. m_firstFocus
 * records whether the list or the messages get focus when the form shows.
 */
#include "ImportReport.h"

#include "app/Globals.h"
#include "controls/ButtonPictures.h"
#include "controls/ErrorBoundary.h"
#include "controls/HelpViewer.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The topic that pbHilfeClick opens in the program's help file.
constexpr int HelpContext = 11;

// Column indexes into the model; ColumnCount comes last, so its value is the number of columns,
// six, and columnTitles must list its titles in this order.
enum Column { ColKind, ColAddress, ColField, ColOld, ColNew, ColWhere, ColumnCount };

// Only the object name is set here; showChanges writes the text, which starts as zero counts from
// the constructor's first call.
QLabel *countLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// What the row is about: an address by its name, anything else by its kind too.
QString subjectOf(const transfer::Change &change)
{
    // An address row shows just the name: subject "Adresse" or an empty subject with name "A"
    // gives "A". When both are empty the result is empty, and lineOf then leaves the part out.
    if (change.subject.isEmpty() || change.subject == QLatin1String("Adresse"))
        return change.name;
    if (change.name.isEmpty())
        return change.subject;
    // Example: subject "Ort" and name "A" give "Ort „A“".
    return QStringLiteral("%1 „%2“").arg(change.subject, change.name);
}

// One line of a long text: the list shows values, not pages of them.
QString cellText(const QString &value)
{
    constexpr int longest = 200;
    QString line = value;
    // "\r\n" is replaced first so that one line break becomes one space, not two; a lone '\r' is
    // handled on the next line.
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Example: a 250-character value keeps its first 200 characters plus the ellipsis, 201 in all;
    // 200 characters or fewer are left as they are.
    if (line.size() > longest)
        line = line.left(longest) + QStringLiteral("…");
    return line;
}

} // namespace

QStringList TfrmImport::columnTitles()
{
    // The constructor reads these titles by index for the header labels and their accessible text,
    // so they must follow the order of Column.
    return {QStringLiteral("Art"),    QStringLiteral("Adresse"), QStringLiteral("Feld"),
            QStringLiteral("bisher"), QStringLiteral("neu"),     QStringLiteral("Fundstelle")};
}

QString TfrmImport::lineOf(const transfer::Change &change)
{
    // Parts follow the column order and empty ones are skipped. A change that has only a kind and
    // a name gives "kind, name", with no empty separators.
    QStringList parts{transfer::kindName(change.kind)};
    if (const QString subject = subjectOf(change); !subject.isEmpty())
        parts << subject;
    if (!change.field.isEmpty())
        parts << QStringLiteral("Feld %1").arg(change.field);
    if (!change.oldValue.isEmpty())
        parts << QStringLiteral("bisher %1").arg(cellText(change.oldValue));
    if (!change.newValue.isEmpty())
        parts << QStringLiteral("neu %1").arg(cellText(change.newValue));
    if (!change.where.isEmpty())
        parts << change.where;
    return parts.join(QStringLiteral(", "));
}

TfrmImport::TfrmImport(QWidget *parent, const QString &source, std::function<Outcome()> import)
    : Form<QDialog>(parent),
      m_import(std::move(import))
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Daten einlesen"));
    setAccessibleName(windowTitle());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(760, 460);

    // The layout is parented to the dialog, and every widget below is added to it from top to
    // bottom.
    auto *column = new QVBoxLayout(this);
    m_lblQuelle = new QLabel(QStringLiteral("Geprüft wurde „%1“. Noch ist nichts geändert: „Einlesen“ übernimmt "
                                            "die Änderungen, „Abbrechen“ lässt die Daten, wie sie sind.")
                                 .arg(QDir::toNativeSeparators(source)),
                             this);
    m_lblQuelle->setObjectName(QStringLiteral("lblQuelle"));
    m_lblQuelle->setWordWrap(true);
    column->addWidget(m_lblQuelle);

    auto *counts = new QHBoxLayout;
    m_lblNeu = countLabel(this, "lblNeu");
    m_lblEntfernt = countLabel(this, "lblEntfernt");
    m_lblUmbenannt = countLabel(this, "lblUmbenannt");
    m_lblGeaendert = countLabel(this, "lblGeaendert");
    m_lblHinweise = countLabel(this, "lblHinweise");
    m_lblKonflikte = countLabel(this, "lblKonflikte");
    for (QLabel *l : {m_lblNeu, m_lblEntfernt, m_lblUmbenannt, m_lblGeaendert, m_lblHinweise, m_lblKonflikte})
        counts->addWidget(l);
    counts->addStretch();
    column->addLayout(counts);

    m_lblListe = new QLabel(QStringLiteral("Ä&nderungen:"), this);
    m_lblListe->setObjectName(QStringLiteral("lblListe"));
    column->addWidget(m_lblListe);
    // The model starts with no rows and one column per Column entry; showChanges replaces its rows
    // on each call.
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels(columnTitles());
    // The accessible text on each header gives screen readers the same title that is shown.
    for (int c = 0; c < ColumnCount; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, columnTitles().at(c), Qt::AccessibleTextRole);
    m_tvAenderungen = new QTreeView(this);
    m_tvAenderungen->setObjectName(QStringLiteral("tvAenderungen"));
    m_tvAenderungen->setAccessibleName(QStringLiteral("Änderungen"));
    m_tvAenderungen->setModel(m_model);
    m_tvAenderungen->setRootIsDecorated(false);
    m_tvAenderungen->setUniformRowHeights(true);
    m_tvAenderungen->setAlternatingRowColors(true);
    // Rows cannot be edited, and a selection is always exactly one whole row.
    m_tvAenderungen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvAenderungen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tvAenderungen->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list instead of moving between cells, so the tab order set below applies.
    m_tvAenderungen->setTabKeyNavigation(false);
    m_tvAenderungen->header()->setStretchLastSection(true);
    // The buddy lets the label's Alt+N mnemonic put focus on the list.
    m_lblListe->setBuddy(m_tvAenderungen);
    column->addWidget(m_tvAenderungen, 3);

    m_lblMeldungen = new QLabel(QStringLiteral("&Meldungen:"), this);
    m_lblMeldungen->setObjectName(QStringLiteral("lblMeldungen"));
    column->addWidget(m_lblMeldungen);
    m_memoMeldungen = new QPlainTextEdit(this);
    m_memoMeldungen->setObjectName(QStringLiteral("memoMeldungen"));
    m_memoMeldungen->setAccessibleName(QStringLiteral("Meldungen"));
    m_memoMeldungen->setReadOnly(true);
    // Read line by line with the arrow keys; Tab goes on to the buttons.
    m_memoMeldungen->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_memoMeldungen->setTabChangesFocus(true);
    m_lblMeldungen->setBuddy(m_memoMeldungen);
    column->addWidget(m_memoMeldungen, 1);
    // The pane stays hidden until showMessages shows it.
    m_lblMeldungen->hide();
    m_memoMeldungen->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pbEinlesen = new QPushButton(QStringLiteral("&Einlesen"), this);
    m_pbEinlesen->setObjectName(QStringLiteral("pbEinlesen"));
    m_pbEinlesen->setAccessibleName(QStringLiteral("Einlesen"));
    m_pbAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_pbAbbrechen->setObjectName(QStringLiteral("pbAbbrechen"));
    m_pbAbbrechen->setAccessibleName(QStringLiteral("Abbrechen"));
    m_pbHilfe = new QPushButton(controls::pictures::help(), QStringLiteral("&Hilfe"), this);
    m_pbHilfe->setObjectName(QStringLiteral("pbHilfe"));
    m_pbHilfe->setAccessibleName(QStringLiteral("Hilfe"));
    // No default button: Enter presses the focused button only (see keyPressEvent).
    for (QPushButton *b : {m_pbEinlesen, m_pbAbbrechen, m_pbHilfe}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    // Abbrechen goes straight to reject, so the window closes with m_imported still false; the
    // other two buttons run member handlers.
    controls::guardedConnect(m_pbEinlesen, &QPushButton::clicked, this, [this] { pbEinlesenClick(); });
    connect(m_pbAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    controls::guardedConnect(m_pbHilfe, &QPushButton::clicked, this, [this] { pbHilfeClick(); });

    // F1 anywhere in the window opens the same help as the button.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    controls::guardedConnect(f1, &QShortcut::activated, this, [this] { pbHilfeClick(); });

    // List, messages, then the buttons; while the message pane is hidden, Qt skips it when
    // tabbing.
    setTabOrder(m_tvAenderungen, m_memoMeldungen);
    setTabOrder(m_memoMeldungen, m_pbEinlesen);
    setTabOrder(m_pbEinlesen, m_pbAbbrechen);
    setTabOrder(m_pbAbbrechen, m_pbHilfe);
    // An empty report sets the count labels to zero, so m_firstFocus is set before the caller
    // fills in the dry run.
    showChanges({});
}

void TfrmImport::showChanges(const QList<transfer::Change> &changes, const QStringList &notes)
{
    const transfer::ChangeCounts counts = transfer::countChanges(changes);
    const auto show = [](QLabel *label, const QString &what, int count) {
        // The visible text shows the number in bold; the accessible name carries the same words
        // without markup.
        label->setText(QStringLiteral("%1: <b>%2</b>").arg(what).arg(count));
        label->setAccessibleName(QStringLiteral("%1: %2").arg(what).arg(count));
    };
    show(m_lblNeu, QStringLiteral("Neu"), counts.added);
    show(m_lblEntfernt, QStringLiteral("Entfernt"), counts.removed);
    show(m_lblUmbenannt, QStringLiteral("Umbenannt"), counts.renamed);
    show(m_lblGeaendert, QStringLiteral("Geändert"), counts.changed);
    show(m_lblHinweise, QStringLiteral("Hinweise"), counts.hints);
    show(m_lblKonflikte, QStringLiteral("Konflikte"), counts.conflicts);

    // Earlier rows are removed, so a second call replaces the list instead of adding to it.
    m_model->removeRows(0, m_model->rowCount());
    for (const transfer::Change &change : changes) {
        QList<QStandardItem *> row;
        // Six texts in Column order; the old and new values are cut to one line by cellText, and
        // the other texts are shown unchanged.
        for (const QString &text : {transfer::kindName(change.kind), subjectOf(change), change.field,
                                    cellText(change.oldValue), cellText(change.newValue), change.where}) {
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            row << item;
        }
        // A screen reader on the row's first cell hears the whole change.
        row.first()->setData(lineOf(change), Qt::AccessibleTextRole);
        m_model->appendRow(row);
    }
    // Every column but the last is sized to its contents; the last one stretches to fill the rest.
    for (int c = 0; c < ColumnCount - 1; ++c)
        m_tvAenderungen->resizeColumnToContents(c);
    // Old and new values are capped at 180 pixels so that a long value does not push the
    // Fundstelle column out of view.
    m_tvAenderungen->setColumnWidth(ColOld, std::min(m_tvAenderungen->columnWidth(ColOld), 180));
    m_tvAenderungen->setColumnWidth(ColNew, std::min(m_tvAenderungen->columnWidth(ColNew), 180));
    // total leaves out hints and conflicts. "Keine Änderungen" needs a zero total and an empty
    // list, so a list holding only hints or conflicts still gets the full line of counts.
    const int total = counts.added + counts.removed + counts.renamed + counts.changed;
    m_tvAenderungen->setAccessibleDescription(
        total == 0 && changes.isEmpty()
            ? QStringLiteral("Keine Änderungen")
            : QStringLiteral("%1 Zeilen: %2 neu, %3 entfernt, %4 umbenannt, %5 geändert, %6 Hinweise, %7 Konflikte")
                  .arg(changes.size())
                  .arg(counts.added)
                  .arg(counts.removed)
                  .arg(counts.renamed)
                  .arg(counts.changed)
                  .arg(counts.hints)
                  .arg(counts.conflicts));
    // The first row becomes current, so arrow keys start at the top.
    if (m_model->rowCount() > 0)
        m_tvAenderungen->setCurrentIndex(m_model->index(0, 0));
    // Without notes the pane is hidden again, even if an earlier call had shown it.
    if (notes.isEmpty()) {
        m_lblMeldungen->hide();
        m_memoMeldungen->hide();
    } else {
        showMessages(QString(), notes);
    }
    // The button is enabled again, which undoes an earlier refusal.
    m_pbEinlesen->setEnabled(true);
    m_firstFocus = m_tvAenderungen;
    m_firstFocus->setFocus();
}

void TfrmImport::showRefusal(const QStringList &messages)
{
    showMessages(QStringLiteral("Die Daten können nicht eingelesen werden; es wurde nichts geändert."), messages);
    // With the button disabled, neither a click nor Enter can run the import, because
    // keyPressEvent presses only enabled buttons.
    m_pbEinlesen->setEnabled(false);
    m_firstFocus = m_memoMeldungen;
    m_firstFocus->setFocus();
}

void TfrmImport::keyPressEvent(QKeyEvent *event)
{
    // Enter in the list reads nothing in by accident; on a button it presses that one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only a focused, enabled push button is pressed. Enter anywhere else is swallowed.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && button->isEnabled())
            button->click();
        // The event is accepted even when nothing was pressed, so the base dialog cannot act on
        // Enter and accept.
        event->accept();
        return;
    }
    // Other keys, Escape among them, go to the base class.
    Form<QDialog>::keyPressEvent(event);
}

void TfrmImport::FormShow()
{
    // A screen reader starts where the news is.
    if (m_firstFocus)
        m_firstFocus->setFocus();
}

void TfrmImport::showMessages(const QString &heading, const QStringList &messages)
{
    // An empty heading is left out, so the notes of showChanges start on the first line.
    QStringList lines;
    if (!heading.isEmpty())
        lines << heading;
    lines << messages;
    // Replaces any earlier text in the pane.
    m_memoMeldungen->setPlainText(lines.join(QLatin1Char('\n')));
    m_lblMeldungen->show();
    m_memoMeldungen->show();
}

void TfrmImport::pbEinlesenClick()
{
    // Does nothing without an import function, or after one import has already succeeded.
    if (!m_import || m_imported)
        return;
    // The button is disabled before the call; it stays disabled on success and on a refusal, and
    // only a stop without messages enables it again.
    m_pbEinlesen->setEnabled(false);
    const Outcome outcome = m_import();
    // Success sets m_imported for imported(), and accept closes the window.
    if (outcome.done) {
        m_imported = true;
        accept();
        return;
    }
    if (outcome.messages.isEmpty()) {
        // Stopped by the user before anything was replaced: it may be tried again.
        showMessages(QString(), {QStringLiteral("Das Einlesen wurde abgebrochen; es wurde nichts geändert.")});
        m_pbEinlesen->setEnabled(true);
        m_pbEinlesen->setFocus();
        return;
    }
    // Any message counts as a refusal: the pane shows the heading and the messages, and focus
    // moves there.
    showRefusal(outcome.messages);
}

void TfrmImport::pbHilfeClick()
{
    // Opens topic HelpContext of the program's help file, with this window as the parent.
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}
