// "&Infos" over real table files: the studio, band or label related to the
// current address, shown in the text and picture windows.

#include "Child.h"
#include "DetailFixture.h"

#include "controls/DbImage.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace fixture;

// Tests the "&Infos" lookup over table files in a fresh program directory: each test starts the
// program, moves the address table to a key, clicks pbInfos and then checks the text and picture
// windows. textState and pictureState turn each window into "title|content", or "" when hidden, so
// one string comparison covers visibility, caption and content. Modal boxes are recorded rather
// than shown. A test that expects a box must take it, because cleanup fails on any box left over.
// Windows are destroyed before the program directory they read from is removed.
class TestRelated : public ViewerTest {
    Q_OBJECT

    void infos(int addressId)
    {
        // The key must exist, and the button must be visible for this address, before the click
        // means anything.
        QVERIFY(main->tblAdre().findKey({addressId}));
        QVERIFY(child<QPushButton>(main, "pbInfos")->isVisibleTo(main.get()));
        child<QPushButton>(main, "pbInfos")->click();
        // The lookup tables are open for one lookup only.
        QVERIFY(!child<data::Table>(main, "tblStud")->active());
        QVERIFY(!child<data::Table>(main, "tblBand")->active());
        QVERIFY(!child<data::Table>(main, "tblLabe")->active());
    }
    QString textShown() const
    {
        // Trimmed so that trailing paragraph breaks from the rich text do not enter the
        // comparison.
        return child<richtext::RichTextEditor>(text, "DBWPRichText2")->toPlainText().trimmed();
    }
    // The windows as the user sees them: title and content, "" when hidden.
    QString textState() const
    {
        // Hidden gives "" even if the window still holds a record, so a stale window counts as
        // shown only while it is visible.
        return text->isVisible() ? text->windowTitle() + QLatin1Char('|') + textShown() : QString();
    }
    QString pictureState() const
    {
        // Three outcomes for the content part: "Bild" when a picture is displayed, "leer" when
        // there is neither picture nor notice, otherwise the notice text, as in the "broken
        // picture" row.
        if (!picture->isVisible())
            return QString();
        // A stored picture that cannot be shown says so in its area.
        const auto *image = child<controls::DbImage>(picture, "DBImage1");
        return picture->windowTitle() + QLatin1Char('|') + child<controls::DbText>(picture, "DBText1")->text()
               + QLatin1Char('|')
               + (image->hasPicture()         ? QStringLiteral("Bild")
                  : image->notice().isEmpty() ? QStringLiteral("leer")
                                              : image->notice());
    }

private slots:
    // Test mode records message boxes instead of blocking, so a lookup that informs or fails does
    // not stop the run.
    void initTestCase() { controls::Modal::setTestMode(true); }

    // Each test gets its own copy of the table files, so edits or deleted files in one test do not
    // reach the next.
    void init() { dir = freshProgramDir(); }
    // Order matters: picture, text, then main are destroyed while their files still exist; only
    // then is the box check done and the directory removed.
    void cleanup()
    {
        picture.reset();
        text.reset();
        main.reset();
        QVERIFY(controls::Modal::takeShown().isEmpty());
        dir.reset();
    }

    // Nothing is opened at start: both windows stay hidden and their tables closed until the first
    // click.
    void hiddenUntilTheFirstLookup()
    {
        start();
        QVERIFY(!text->isVisible());
        QVERIFY(!picture->isVisible());
        QVERIFY(!main->Table().active());
        QVERIFY(!text->Table().active());
    }

    // Address 5 still shows the button, because the button depends on a stored key and not on
    // whether that key finds a record; only address 6 has no key at all.
    void infosButtonFollowsTheAddress_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("visible");
        QTest::newRow("studio and band") << 0 << true;
        QTest::newRow("only a band") << 1 << true;
        QTest::newRow("only a label") << 2 << true;
        QTest::newRow("studio naming no record") << 5 << true;
        QTest::newRow("nothing related") << 6 << false;
    }
    void infosButtonFollowsTheAddress()
    {
        QFETCH(int, address);
        QFETCH(bool, visible);
        start();
        QVERIFY(main->tblAdre().findKey({address}));
        QCOMPARE(child<QPushButton>(main, "pbInfos")->isVisibleTo(main.get()), visible);
    }

    // One click on one address, both windows hidden before.
    void oneLookup_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("textWindow");
        QTest::addColumn<QString>("pictureWindow");
        // Address 0 has both a studio and a band, and the studio is shown.
        QTest::newRow("studio before band") << 0 << "Tonstudio Nord|Studiotext Nord"
                                            << "Tonstudio Nord|Regie mit Mischpult|Bild";
        QTest::newRow("only a band") << 1 << "Die Kater|Bandtext Kater"
                                     << "Die Kater|Die Kater live|Bild";
        QTest::newRow("text without picture") << 3 << "Klangwerk|Studiotext Klangwerk"
                                              << "";
        QTest::newRow("picture without text") << 4 << ""
                                              << "Stille Band|Stille Band live|Bild";
        QTest::newRow("key naming no record") << 5 << ""
                                              << "";
        // Rows 7 and 9 keep the caption and description but replace the picture with the notice.
        QTest::newRow("broken picture") << 7 << "Studio Kaputt|Studiotext Kaputt"
                                        << "Studio Kaputt|Kaputtes Bild|Bild kann nicht angezeigt werden";
        QTest::newRow("picture too large to read") << 9 << "Riesenstudio|Studiotext Riese"
                                                   << "Riesenstudio|Riesig|Bild kann nicht angezeigt werden";
        QTest::newRow("neither text nor picture") << 12 << ""
                                                  << "";
    }
    void oneLookup()
    {
        QFETCH(int, address);
        QFETCH(QString, textWindow);
        QFETCH(QString, pictureWindow);
        start();
        infos(address);
        QCOMPARE(textState(), textWindow);
        QCOMPARE(pictureState(), pictureWindow);
    }

    // A second click after a studio with text and picture was shown.
    void afterAnEarlierLookup_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("textWindow");
        QTest::addColumn<QString>("pictureWindow");
        const QString nordText = QStringLiteral("Tonstudio Nord|Studiotext Nord");
        const QString nordPicture = QStringLiteral("Tonstudio Nord|Regie mit Mischpult|Bild");
        QTest::newRow("text without picture hides the picture window") << 3 << "Klangwerk|Studiotext Klangwerk"
                                                                       << "";
        QTest::newRow("picture without text hides the text window") << 4 << ""
                                                                    << "Stille Band|Stille Band live|Bild";
        QTest::newRow("neither hides both") << 12 << ""
                                            << "";
        // Address 5 names a record that does not exist, and address 2 has only a label; neither
        // touches the windows.
        QTest::newRow("key naming no record touches neither") << 5 << nordText << nordPicture;
        QTest::newRow("label changes nothing") << 2 << nordText << nordPicture;
        QTest::newRow("another band") << 1 << "Die Kater|Bandtext Kater"
                                      << "Die Kater|Die Kater live|Bild";
    }
    void afterAnEarlierLookup()
    {
        QFETCH(int, address);
        QFETCH(QString, textWindow);
        QFETCH(QString, pictureWindow);
        start();
        infos(0);
        infos(address);
        // For the label row this takes the information box; for the other rows the list is empty
        // and taking it is harmless.
        controls::Modal::takeShown(); // the label's box
        QCOMPARE(textState(), textWindow);
        QCOMPARE(pictureState(), pictureWindow);
    }

    // Moving the address table afterwards does not refresh the windows: they keep studio Nord and
    // leave their tables open, even over address 6, which has nothing related.
    void windowsKeepTheirRecordAfterMovingOn()
    {
        start();
        infos(0);
        for (int id : {1, 6, 3})
            QVERIFY(main->tblAdre().findKey({id}));
        QCOMPARE(textState(), QStringLiteral("Tonstudio Nord|Studiotext Nord"));
        QCOMPARE(pictureState(), QStringLiteral("Tonstudio Nord|Regie mit Mischpult|Bild"));
        QVERIFY(text->Table().active());
        QVERIFY(main->Table().active());
    }

    // A label has no window of its own, so the lookup answers with one information box that names
    // the label, and both windows stay hidden.
    void labelOnlyTellsWhatIsStored()
    {
        start();
        infos(2);
        const auto boxes = controls::Modal::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().kind, controls::Modal::Shown::Information);
        QCOMPARE(boxes.first().text,
                 QStringLiteral("Zum Label „Schallwerk Records“ sind kein Text und kein Bild gespeichert."));
        QVERIFY(!text->isVisible());
        QVERIFY(!picture->isVisible());
        // A label key naming no record: nothing to tell.
        infos(11);
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    void textWindowEditsAreNeverStored()
    {
        // Opens the table directly with its own index, ST_ID for STUD and BA_ID otherwise, and
        // reads the <TABLE>_TEXT field, bypassing the windows.
        const auto storedText = [](const char *table, int key) {
            auto t = openTable(QString::fromLatin1(table), QString::fromLatin1(table[0] == 'S' ? "ST_ID" : "BA_ID"));
            t->findKey({key});
            return t->fieldByName(QString::fromLatin1(table) + QStringLiteral("_TEXT")).asString();
        };
        // The stored texts are read before the program starts, as the reference for after the
        // edits.
        const QString studio = storedText("STUD", 1);
        const QString band = storedText("BAND", 1);
        start();
        infos(0);
        QVERIFY(waitActive(text.get()));
        child<richtext::RichTextEditor>(text, "DBWPRichText2")->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Eigenes "));
        QVERIFY(textShown().startsWith(QStringLiteral("Eigenes "))); // changed for printing or saving
        // The table stays in Browse, so the typed text is never posted to the record.
        QCOMPARE(text->Table().state(), data::TableState::Browse);
        infos(1); // the next lookup closes and reopens the table
        QCOMPARE(storedText("STUD", 1), studio);
        QVERIFY(waitActive(text.get()));
        child<richtext::RichTextEditor>(text, "DBWPRichText2")->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Eigenes "));
        // The band's edits are followed through closing the window and the program, and still
        // nothing is written.
        child<QPushButton>(text, "pbClose")->click();
        picture.reset();
        text.reset(); // the end of the program
        main.reset();
        QCOMPARE(storedText("BAND", 1), band);
    }

    // Address 8 has a picture larger than the area. The area must show the centre part at 1:1, cut
    // and not scaled.
    void largePictureIsCutAtItsOwnSize()
    {
        start();
        infos(8);
        controls::DbImage *image = child<controls::DbImage>(picture, "DBImage1");
        // pictureSize reports the full stored size, not the cut part that is shown.
        QCOMPARE(image->pictureSize(), LargePicture);
        const QImage shot = image->grab().toImage();
        const QRect area = image->contentsRect();
        // Not stretched: neighbouring pixels are neighbours in the picture,
        // and the middle of the area is the middle of the picture.
        const QPoint corner = positionOf(shot.pixel(area.topLeft()));
        // The top-left visible pixel must come from the offset that centres the cut, ((W - w) / 2,
        // (H - h) / 2).
        QCOMPARE(corner,
                 QPoint((LargePicture.width() - area.width()) / 2, (LargePicture.height() - area.height()) / 2));
        QCOMPARE(positionOf(shot.pixel(area.topLeft() + QPoint(7, 3))), corner + QPoint(7, 3));
        const QPoint middle = positionOf(shot.pixel(area.center()));
        // A tolerance of one pixel, because the middle of an even-sized area and the integer
        // halves above can differ by one.
        QVERIFY(qAbs(middle.x() - LargePicture.width() / 2) <= 1 && qAbs(middle.y() - LargePicture.height() / 2) <= 1);
    }

    // Address 10 has a picture smaller than the area. It is drawn unscaled at the offset that
    // centres it, with background around it.
    void smallPictureIsCentred()
    {
        start();
        infos(10);
        controls::DbImage *image = child<controls::DbImage>(picture, "DBImage1");
        QCOMPARE(image->pictureSize(), SmallPicture);
        const QImage shot = image->grab().toImage();
        const QRect area = image->contentsRect();
        const QPoint origin(area.x() + (area.width() - SmallPicture.width()) / 2,
                            area.y() + (area.height() - SmallPicture.height()) / 2);
        // The first and last pixels of the picture land exactly at the computed origin and at
        // origin + size - 1, so the picture is neither scaled nor shifted.
        QCOMPARE(positionOf(shot.pixel(origin)), QPoint(0, 0));
        QCOMPARE(positionOf(shot.pixel(origin + QPoint(SmallPicture.width() - 1, SmallPicture.height() - 1))),
                 QPoint(SmallPicture.width() - 1, SmallPicture.height() - 1));
        // Space around it.
        QVERIFY(shot.pixel(origin - QPoint(1, 1)) != shot.pixel(origin));
        // Both corners of the area lie outside the small picture, so they show the same
        // background.
        QCOMPARE(shot.pixel(area.topLeft()), shot.pixel(area.bottomRight()));
    }

    // Worked numbers: a 900x700 picture cut to 400x300 gives the offset ((900 - 400) / 2, (700 -
    // 300) / 2) = (250, 200). The full size is reported through the out parameter.
    void readPictureKeepsOnlyWhatCanBeSeen()
    {
        QSize full;
        QPoint offset;
        const QImage part = controls::DbImage::readPicture(png(positionPicture(900, 700)), QSize(400, 300), &full,
                                                           &offset);
        QCOMPARE(full, QSize(900, 700));
        QCOMPARE(part.size(), QSize(400, 300));
        QCOMPARE(offset, QPoint(250, 200));
        QCOMPARE(positionOf(part.pixel(0, 0)), QPoint(250, 200));
        // Empty bytes, a bare GIF header, and a PNG header claiming 60000x60000 all return a null
        // image and leave full invalid.
        for (const QByteArray &bytes : {QByteArray(), QByteArray("GIF89a"), hugePngHeader(60000, 60000)}) {
            QVERIFY(controls::DbImage::readPicture(bytes, QSize(400, 300), &full, &offset).isNull());
            QVERIFY(!full.isValid());
        }
    }

    void textWindowPrintsAndSaves()
    {
        start();
        infos(0);
        QTemporaryDir out;
        // Two print file names are queued, one for each print click.
        controls::Modal::setNextPrintFile(out.filePath(QStringLiteral("1.pdf")));
        controls::Modal::setNextPrintFile(out.filePath(QStringLiteral("2.pdf")));
        // Taking the count resets it, so the next take counts only the two clicks below.
        controls::Modal::takePrintCount();
        for (int i = 0; i < 2; ++i)
            child<richtext::RichTextToolBar>(text, "WPToolBar1")->button(richtext::ToolIcon::Print)->click();
        QCOMPARE(controls::Modal::takePrintCount(), 2);
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("2.pdf"))));
        const QString saved = out.filePath(QStringLiteral("studio.rtf"));
        controls::Modal::setNextFileName(saved);
        child<richtext::RichTextToolBar>(text, "WPToolBar1")->button(richtext::ToolIcon::Save)->click();
        // The save dialog opens in the program directory with the rich text filter.
        QCOMPARE(controls::Modal::lastSaveDirectory(), dir->path());
        QCOMPARE(controls::Modal::lastSaveFilter(), QStringLiteral("Richtext (*.RTF)"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("{\\rtf"));
        const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        // The content check runs only if unrtf is installed; otherwise only the RTF header is
        // checked.
        if (!unrtf.isEmpty()) {
            QProcess p;
            p.start(unrtf, {QStringLiteral("--text"), saved});
            QVERIFY(p.waitForFinished(30000));
            QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("Studiotext Nord")));
        }
        const richtext::PageLayout page = child<richtext::RichTextEditor>(text, "DBWPRichText2")->pageLayout();
        // The page layout is compared as the editor reports it, in its own units.
        QCOMPARE(QSize(page.pageWidth, page.pageHeight), QSize(11880, 17100));
        QCOMPARE(page.marginLeft, 5 * 57);
    }

    void missingTableIsReported()
    {
        start();
        // The studio table file is deleted after start, so the failure comes from the lookup
        // itself and not from startup.
        QFile::remove(dir->file(QStringLiteral("STUD.FFD")));
        QVERIFY(main->tblAdre().findKey({0}));
        // The slot is called directly inside controls::guarded, which returns false here because
        // the lookup fails.
        QVERIFY(!controls::guarded([&] { main->pbInfosClick(); }));
        const auto boxes = controls::Modal::takeShown();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().kind, controls::Modal::Shown::Error);
        QVERIFY(!text->isVisible());
        QVERIFY(!QFile::exists(dir->file(QStringLiteral("STUD.FFD"))));
        // No override cursor may be left active after the failed lookup.
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestRelated)
#include "tst_related.moc"
#include "controls/ErrorBoundary.h"
