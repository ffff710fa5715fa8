#pragma once
// The output dialog: which of the four outputs the user wants. PrintMode is
// 1 to 4 after "Ausgabe", 0 after "Schließen" or the close box.

#include "app/Form.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

class TfrmPrint : public Form<QDialog> {
    Q_OBJECT
public:
    explicit TfrmPrint(QWidget *parent = nullptr);

    int PrintMode = 0;

    void ReadMode();
    void pbDruckenClick();
    void pbCloseClick();
    void pbHilfeClick();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRadioButton *rb1, *rb2, *rb3, *rb4;
    QPushButton *pbDrucken, *pbHilfe, *pbClose;

    void FormShow() override;
    void FormHide() override;
};

// Shows the output dialog modally and returns the chosen mode, 0 for none.
int executeOutputDialog(QWidget *parent);
