#pragma once
// The print preview: every output is shown here before it leaves the
// program. The user edits the document, prints it, sets up the printer or
// saves it as a file. The window knows nothing of addresses.

#include "OutputDocument.h"
#include "app/Form.h"

#include <QDialog>
#include <memory>

class QFrame;
class QPushButton;

namespace richtext {
class RichTextEditor;
class RichTextToolBar;
class Ruler;
struct IconEvent;
} // namespace richtext

class TfrmPrePrint : public Form<QDialog> {
    Q_OBJECT
public:
    explicit TfrmPrePrint(QWidget *parent = nullptr);
    ~TfrmPrePrint() override;

    // --- what the output generation calls ---
    // Sets the printer's orientation, clears the document and gives it the
    // output page with the program's margins.
    void PreparePage(bool landscape);
    void AddLine(const QString &text, int points, bool bold);
    void AddText(const QString &text, int points, bool bold);
    // The document's page operations, for the output documents.
    output::PageWriter &writer() { return *m_writer; }
    // After the document is built: laid out anew, no selection, the
    // insertion point at the start.
    void finishDocument();

    void FormResize();
    void pbCloseClick();
    void pbHilfeClick();
    void WPToolBar1IconSelection(richtext::IconEvent &event);

    // The save dialog's choices; the first is the default.
    static QString saveFilter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFrame *m_pnlBottom = nullptr;
    QPushButton *m_pbHilfe = nullptr;
    QPushButton *m_pbClose = nullptr;
    QWidget *m_Panel1 = nullptr;
    richtext::RichTextToolBar *m_WPToolBar1 = nullptr;
    richtext::Ruler *m_WPRuler1 = nullptr;
    richtext::RichTextEditor *m_WPRichText1 = nullptr;

    void FormShow() override;
    void showLeftEdge();
    void FormHide() override;

    std::unique_ptr<output::PageWriter> m_writer;
};
