#pragma once
// The printer margins dialog: the four page margins in millimetres, 1 to
// 99. OK stores them in the program-wide settings; "Verwerfen" stores nothing.

#include "app/Form.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace controls {
class SpinEdit;
}

class TfrmRaender : public Form<QDialog> {
    Q_OBJECT
public:
    explicit TfrmRaender(QWidget *parent = nullptr);

    void pbOkClick();
    void pbHilfeClick();

    // A field's millimetres: its text as a number brought into 1 to 99; a
    // text that is no number reads as 1.
    static int readField(const controls::SpinEdit *field);

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *lblRandL, *lblRandR, *lblRandO, *lblRandU;
    QLabel *Label4, *Label5, *Label6, *Label7;
    controls::SpinEdit *dfRandL, *dfRandR, *dfRandO, *dfRandU;
    QPushButton *pbCancel, *pbHilfe, *pbOk;

    void FormShow() override;
    void FormHide() override;
};
