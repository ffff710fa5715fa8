#pragma once
// The windows a user opens from the main window, opened the way the user
// does: the output dialog by Ctrl+P, the preview through it, the margins
// dialog from the menu, the notes window by its button, the text and
// picture windows by "Infos". A modal window is closed again once the
// caller has looked at it.

#include "Child.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "WhenModal.h"
#include "controls/HelpViewer.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "detail/Notes.h"
#include "mainwin/TourbuchMain.h"
#include "output/Drucken.h"
#include "output/PrePrint.h"
#include "output/Raender.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace opened {

// The related records of the fixture's address: a studio with text and picture.
inline void addStudio(const TempProgramDir &dir, int id)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    TableRows(QStringLiteral("STUD"))
        .add(related(QStringLiteral("STUD"), id, QStringLiteral("Tonstudio Nord"),
                     QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Studiotext\\par}"), png,
                     QStringLiteral("Regie mit Mischpult")))
        .writeTo(dir);
}

// The fixture: the help file, these addresses, and studio 1.
// False when the help file could not be copied.
inline bool fill(const TempProgramDir &dir, std::initializer_list<Row> addresses)
{
    if (!QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir.file(QStringLiteral("Tourbuch.hlp"))))
        return false;
    TableRows adre(QStringLiteral("ADRE"));
    for (const Row &row : addresses)
        adre.add(row);
    adre.writeTo(dir);
    addStudio(dir, 1);
    return true;
}

// Looks at a modal dialog, then closes it whatever the look found.
template <class T>
void lookThenClose(const std::function<void(QWidget *)> &look)
{
    whenModal<T>([look](T *dialog) {
        look(dialog);
        if (dialog->isVisible())
            dialog->close();
    });
}

inline bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline const QStringList &windows()
{
    static const QStringList names{QStringLiteral("output dialog"),  QStringLiteral("preview"),
                                   QStringLiteral("margins dialog"), QStringLiteral("notes window"),
                                   QStringLiteral("text window"),    QStringLiteral("picture window")};
    return names;
}

// The main window with the text and picture windows the program makes at
// start, as the program makes them.
struct Program {
    TfrmMain main;
    std::unique_ptr<TfrmDispText> text;
    std::unique_ptr<TfrmDispBild> picture;

    Program()
    {
        text = std::make_unique<TfrmDispText>();
        picture = std::make_unique<TfrmDispBild>(&main.Table());
        main.setDetailWindows(text.get(), picture.get());
        main.show();
        activate(&main);
    }
    ~Program()
    {
        // As at program end: the notes window goes before the tables.
        main.destroyNotesWindow();
    }

    // Opens the window the way a user does and hands it to `look`; a modal
    // one is closed afterwards, a non-modal one stays open.
    void open(const QString &which, const std::function<void(QWidget *)> &look)
    {
        QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : &main;
        if (which == QLatin1String("output dialog")) {
            lookThenClose<TfrmPrint>(look);
            QTest::keyClick(focused, Qt::Key_P, Qt::ControlModifier);
        } else if (which == QLatin1String("preview")) {
            whenModal<TfrmPrint>([look](TfrmPrint *dialog) {
                lookThenClose<TfrmPrePrint>(look);
                child<QRadioButton>(dialog, "rb4")->click();
                child<QPushButton>(dialog, "pbDrucken")->click();
            });
            QTest::keyClick(focused, Qt::Key_P, Qt::ControlModifier);
        } else if (which == QLatin1String("margins dialog")) {
            lookThenClose<TfrmRaender>(look);
            child<QAction>(main, "mnpRaender")->trigger();
        } else if (which == QLatin1String("notes window")) {
            child<QPushButton>(main, "pbNotizen")->click();
            activate(main.frmNotes());
            look(main.frmNotes());
        } else {
            child<QPushButton>(main, "pbInfos")->click();
            QWidget *window = which == QLatin1String("text window") ? static_cast<QWidget *>(text.get())
                                                                    : static_cast<QWidget *>(picture.get());
            QVERIFY2(window->isVisible(), "Infos did not open the window");
            activate(window);
            look(window);
        }
    }
};

} // namespace opened
