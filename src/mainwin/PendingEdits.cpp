// The end of the run: a note or description the table refuses is not
// dropped without the user's word.

#include "TourbuchMain.h"
#include "app/Globals.h"
#include "common/FileErrors.h"
#include "controls/Modal.h"
#include "data/DatabaseError.h"
#include "detail/Notes.h"
#include "richtext/DbRichText.h"

#include <QSaveFile>
#include <cerrno>

namespace {

// The cause without the closing sentence about the change, which the
// question itself is about.
QString causeOf(QString message)
{
    // Each known closing sentence, with its leading space, is cut when the message ends with it,
    // and then one final period. "X. Die Änderung wurde nicht gespeichert." becomes "X", which
    // fits inside the question's parentheses.
    for (const QString &tail : {QStringLiteral(" Die Änderung wurde nicht gespeichert."),
                                QStringLiteral(" Die Änderung bleibt erhalten und wird beim nächsten Wechsel "
                                               "gespeichert.")})
        if (message.endsWith(tail))
            message.chop(tail.size());
    if (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return message;
}

// The values follow the order of the button labels passed to Modal::question, so Back is "Zurück"
// and End is "Beenden".
enum Answer { Back, SaveAsFile, End };

// True when the run may end: the text was kept in a file, or the user
// chose to end without it.
bool mayEndWithout(QWidget *parent, const QString &question, const QByteArray &rtf)
{
    // Asks again until the user goes back, ends, or saves successfully; a cancelled file dialog or
    // a failed write leads back to the question.
    for (;;) {
        switch (controls::Modal::question(
            parent, question,
            {QStringLiteral("Zurück"), QStringLiteral("Als Datei sichern…"), QStringLiteral("Beenden")}, Back, Back)) {
        case Back:
            return false;
        case End:
            return true;
        case SaveAsFile:
            break;
        }
        const QString fileName = controls::Modal::saveFileName(parent, QStringLiteral("Als Datei sichern"),
                                                               Globals::ProgramDir, QStringLiteral("Richtext (*.RTF)"),
                                                               QStringLiteral("RTF"));
        if (fileName.isEmpty())
            continue;
        QSaveFile file(fileName);
        // errno is cleared so that writeFailedMessage reports the error from this attempt, not an
        // older one.
        errno = 0;
        // The save counts only when the file opens, every byte is written and the commit succeeds;
        // a short write is a failure.
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(rtf) == rtf.size() && file.commit())
            return true;
        controls::Modal::error(parent, common::writeFailedMessage(fileName, errno));
    }
}

} // namespace

bool TfrmMain::settlePendingEdits()
{
    // The name is read before any edit is dropped or cancelled; it is empty when the table is not
    // active.
    const QString name = m_tblAdre->active() ? m_tblAdre->fieldByName(QStringLiteral("ADRE_NAME")).asString()
                                             : QString();
    if (m_frmNotes) {
        // A cause comes back only when the note could not be stored; nullopt means nothing stands
        // in the way.
        if (const std::optional<QString> cause = m_frmNotes->storeBeforeEnd()) {
            const QString question = QStringLiteral("Die Notiz zu „%1“ konnte nicht gespeichert werden (%2). "
                                                    "Trotzdem beenden?")
                                         .arg(name, causeOf(*cause));
            if (!mayEndWithout(this, question, m_frmNotes->noteRtf()))
                return false;
            // Once the user has agreed, the pending note is dropped.
            m_frmNotes->dropPendingNote();
        }
    }
    if (m_tblAdre->active()) {
        try {
            // Posting a pending edit of the description can throw; the error's message becomes the
            // cause in the question.
            m_tblAdre->checkBrowseMode();
        } catch (const data::DatabaseError &e) {
            const QString question = QStringLiteral("Die Beschreibung zu „%1“ konnte nicht gespeichert werden "
                                                    "(%2). Trotzdem beenden?")
                                         .arg(name, causeOf(e.message()));
            if (!mayEndWithout(this, question, m_DBWPRichTextMain->toRtf()))
                return false;
            // The unsaved description is cancelled after the user agreed to end without it.
            m_tblAdre->cancel();
        }
    }
    // Reached only when both checks passed or the user agreed to end for each failed one.
    return true;
}
