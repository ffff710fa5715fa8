#pragma once
// The filter definition dialog: per category "alle" or the entries chosen in
// its selection dialog, and "alle" postal codes or a range. OK stores the
// definition in the filter settings and, when it changed, runs the filter.

#include "app/Form.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace controls {
class SpinEdit;
}

class TfrmFilter : public Form<QDialog> {
    Q_OBJECT
public:
    // Counts the category tables; throws data::DatabaseError.
    explicit TfrmFilter(QWidget *parent = nullptr);

    int TotalATyp = 0, TotalRaum = 0, TotalStil = 0, TotalLoka = 0;
    int ChosenATyp = 0, ChosenRaum = 0, ChosenStil = 0, ChosenLoka = 0;
    bool Changed = false;

    void pbOkClick();
    void pbSetATypClick();
    void pbSetRaumClick();
    void pbSetStilClick();
    void pbSetLokaClick();
    void cbATypAlleClick();
    void cbRaumAlleClick();
    void cbStilAlleClick();
    void cbLokaAlleClick();
    void cbPLZAlleClick();
    void editPLZVonChange();
    void editPLZBisChange();
    void pbHilfeClick();

    void UpdateATypCount();
    void UpdateRaumCount();
    void UpdateStilCount();
    void UpdateLokaCount();

protected:
    // The close box and Escape: Cancel, nothing stored.
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_Label1 = nullptr, *m_Label2 = nullptr, *m_Label3 = nullptr, *m_Label4 = nullptr, *m_Label5 = nullptr,
           *m_Label6 = nullptr;
    QLabel *m_lblATyp = nullptr, *m_lblRaum = nullptr, *m_lblStil = nullptr, *m_lblLoka = nullptr;
    QToolButton *m_pbSetATyp = nullptr, *m_pbSetRaum = nullptr, *m_pbSetStil = nullptr, *m_pbSetLoka = nullptr;
    QCheckBox *m_cbATypAlle = nullptr, *m_cbRaumAlle = nullptr, *m_cbStilAlle = nullptr, *m_cbLokaAlle = nullptr,
              *m_cbPLZAlle = nullptr;
    controls::SpinEdit *m_editPLZVon = nullptr, *m_editPLZBis = nullptr;
    QPushButton *m_pbHilfe = nullptr, *m_pbOk = nullptr;

    void FormCreate();
    void FormShow() override;
    void FormHide() override;
};

// Shows the filter definition dialog modally over `parent`. Returns 1 when
// the definition changed, was stored and the filter has been run; 2 otherwise.
int executeFilterDefinition(QWidget *parent);
