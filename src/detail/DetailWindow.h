#pragma once
// The frame the notes, text and picture windows share: a client panel
// above a bottom panel with the stay-on-top box, the help and the close
// button; a placement section and a stay-on-top setting of their own; a
// minimum size that holds only while the window is active. Closing only
// hides the window.

#include "app/Form.h"

#include <QRect>
#include <QSize>
#include <QWidget>

class QCheckBox;
class QFrame;
class QPushButton;
class QVBoxLayout;

namespace richtext {
class RichTextEditor;
class RichTextToolBar;
class Ruler;
struct IconEvent;
} // namespace richtext

class DetailWindow : public Form<QWidget> {
    Q_OBJECT
public:
    // What makes each of the windows its own.
    struct Frame {
        const char *section;    // placement section of the settings file
        bool *stayOnTop;        // the window's stay-on-top setting
        QRect defaultPlacement; // left, top, width, height
        QSize minimumTrackSize;
        int helpContext;
        int clientBorder;  // inner border of pnlClient
        QPoint checkBoxAt; // cbStayOnTop in pnlBottom
    };

    void cbStayOnTopClick();
    void pbHilfeClick();
    void pbCloseClick();

protected:
    DetailWindow(const Frame &frame, const char *objectName);

    QWidget *pnlClient() const { return m_pnlClient; }

    QVBoxLayout *clientLayout() const { return m_clientLayout; }
    // Puts a panel between the client panel and the bottom panel.
    void addAboveBottom(QWidget *panel);
    // The control that has the focus when the window comes up and leads
    // the Tab order, before the bottom panel's.
    void setFirstControl(QWidget *control);

    // Steps of the window's own beyond placement and check box.
    virtual void showSteps() {}
    virtual void hideSteps() {}

    // A rich-text window's toolbar and ruler above its editor, which fills
    // the client panel and leads the Tab order. The editor, named by the
    // window, gets the frame and line wrap of the program's text windows.
    struct DocumentControls {
        richtext::RichTextToolBar *toolBar;
        richtext::Ruler *ruler;
    };
    DocumentControls addDocumentControls(richtext::RichTextEditor &editor);
    // Print, printer set-up and save of a rich-text window's toolbar, saved
    // as rich text from the program directory. Other icons are left to the
    // editor.
    void documentIconSelection(richtext::RichTextToolBar &toolBar, richtext::RichTextEditor &editor,
                               richtext::IconEvent &event);
    // The editor's page for printing: portrait, the program's margins.
    static void applyPortraitPage(richtext::RichTextEditor &editor);

    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() final;
    void FormHide() final;
    void FormResize();
    void applyStayOnTop(bool on);
    void applyMinimumSize();

    Frame m_frame;
    // Re-creating the native window to change its style hides and shows
    // it; that is no hiding or showing by the program.
    bool m_restyling = false;

    QWidget *m_pnlClient = nullptr;
    QVBoxLayout *m_clientLayout = nullptr;
    QVBoxLayout *m_column = nullptr;
    QFrame *m_pnlBottom = nullptr;
    QCheckBox *m_cbStayOnTop = nullptr;
    QPushButton *m_pbHilfe = nullptr;
    QPushButton *m_pbClose = nullptr;
};
