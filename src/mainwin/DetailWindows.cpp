// The main window's side of the detail windows: opening the notes window,
// and the lookup of the studio, band or label related to the current
// address, which fills the text and picture windows.

#include "TourbuchMain.h"

#include "controls/Modal.h"
#include "controls/WaitCursor.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "detail/Notes.h"
#include "Suche.h"
#include "app/Globals.h"
#include "data/Table.h"
#include "search/IndexKeeper.h"

namespace {

data::Table *lookupTable(QObject *owner, const char *name, const char *table, const char *index)
{
    auto *t = new data::Table(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setDatabaseName(QStringLiteral("Tourbuch"));
    t->setTableName(QString::fromLatin1(table));
    t->setIndexName(QString::fromLatin1(index));
    t->setAfterOpen([](data::Table &opened) { data::DisableFieldTranslation(opened); });
    return t;
}

// Open for one lookup only, closed again however the lookup ends.
class OpenForLookup {
public:
    explicit OpenForLookup(data::Table &table) : m_table(table) { m_table.open(); }
    ~OpenForLookup() { m_table.close(); }
    OpenForLookup(const OpenForLookup &) = delete;
    OpenForLookup &operator=(const OpenForLookup &) = delete;

private:
    data::Table &m_table;
};

bool isEmptyField(data::Field &field)
{
    return field.isNull()
           || (field.kind() == data::FieldKind::Graphic ? field.asBytes().isEmpty() : field.asString().isEmpty());
}

} // namespace

// --- notes

void TfrmMain::pbNotizenClick()
{
    if (!m_frmNotes) {
        m_frmNotes = std::make_unique<TfrmNotes>();
        TfrmNotes *notes = m_frmNotes.get();
        connect(this, &TfrmMain::currentAddressChanged, notes, &TfrmNotes::followAddress);
        // A stored note is found at once.
        if (auto *tblNote = notes->findChild<data::Table *>(QStringLiteral("tblNote")))
            tblNote->setAfterPost([this](data::Table &t) {
                if (m_searchIndex)
                    m_searchIndex->noteStored(t.fieldByName(QStringLiteral("ADRE_REF")).asInteger());
            });
    }
    m_frmNotes->show();
    m_frmNotes->raise();
    m_frmNotes->activateWindow();
    dsAdreDataChange();
}

// --- search

void TfrmMain::mnpSuchenClick()
{
    if (!m_searchIndex)
        m_searchIndex = std::make_unique<search::IndexKeeper>(Globals::ProgramDir);
    if (!m_frmSuche)
        m_frmSuche = std::make_unique<TfrmSuche>(
            *m_searchIndex,
            TfrmSuche::MainWindow{[this] { return filterOn(); },
                                  [this](int adreId, bool outsideFilter) { showAddress(adreId, outsideFilter); }});
    m_frmSuche->show();
    m_frmSuche->raise();
    m_frmSuche->activateWindow();
}

void TfrmMain::showAddress(int adreId, bool outsideFilter)
{
    if (outsideFilter && filterOn())
        mnpFilterOffClick(); // as the "Aus" button would
    if (filterOn())
        m_tblAdre->findKey({1, adreId});
    else
        m_tblAdre->findKey({adreId});
}

void TfrmMain::destroyNotesWindow()
{
    if (!m_frmNotes)
        return;
    if (m_frmNotes->isVisible())
        m_frmNotes->hide();
    m_frmNotes.reset();
}

// --- related records

void TfrmMain::createRelatedTables()
{
    m_tblStud = lookupTable(this, "tblStud", "STUD", "ST_ID");
    m_tblBand = lookupTable(this, "tblBand", "BAND", "BA_ID");
    m_tblLabe = lookupTable(this, "tblLabe", "LABE", "LA_ID");
    // The picture window's table: named and opened by each lookup, no after-open step.
    m_Table = new data::Table(this);
    m_Table->setObjectName(QStringLiteral("Table"));
    m_Table->setDatabaseName(QStringLiteral("Tourbuch"));
}

void TfrmMain::setDetailWindows(TfrmDispText *text, TfrmDispBild *picture)
{
    m_frmDispText = text;
    m_frmDispBild = picture;
}

void TfrmMain::pbInfosClick()
{
    const auto id = [this](const char *field) {
        return m_tblAdre->fieldByName(QString::fromLatin1(field)).asInteger();
    };
    // One record per click: the studio before the band before the label.
    if (const int stud = id("STUD_ID"); stud != 0)
        ShowRelated(RelatedKind::Studio, stud);
    else if (const int band = id("BAND_ID"); band != 0)
        ShowRelated(RelatedKind::Band, band);
    else if (const int labe = id("LABE_ID"); labe != 0)
        showLabel(labe);
}

void TfrmMain::ShowRelated(RelatedKind kind, int key)
{
    const controls::WaitCursor hourglass;
    const RelatedNames names = relatedNames(kind);
    data::Table &lookup = kind == RelatedKind::Studio ? *m_tblStud : *m_tblBand;
    const OpenForLookup open(lookup);
    // A key that names no record touches neither window.
    if (!lookup.findKey({key}))
        return;
    // A window with nothing to show goes out of the way.
    const auto showOrHide = [&](auto *window, const QString &field) {
        if (!window)
            return;
        if (!isEmptyField(lookup.fieldByName(field)))
            window->showRelated(kind, key);
        else if (window->isVisible())
            window->hide();
    };
    showOrHide(m_frmDispText.data(), names.textField);
    // The picture window comes last, so it lies on top.
    showOrHide(m_frmDispBild.data(), names.pictureField);
}

void TfrmMain::showLabel(int key)
{
    QString name;
    {
        const OpenForLookup open(*m_tblLabe);
        if (!m_tblLabe->findKey({key}))
            return;
        name = m_tblLabe->fieldByName(QStringLiteral("LABE_NAME")).asString().trimmed();
    }
    // Labels come with a name only: say so rather than do nothing.
    const QString text = name.isEmpty()
                             ? QStringLiteral("Zu diesem Label sind kein Text und kein Bild gespeichert.")
                             : QStringLiteral("Zum Label „%1“ sind kein Text und kein Bild gespeichert.").arg(name);
    controls::Modal::information(this, text);
}
