// The standard dialogs and context menus speak German: Qt's own texts are
// loaded at start. Fails where the translations are not installed, so a
// machine without them is noticed here and not by a user.

#include "app/Application.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return texts;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // The save dialog the document windows open, with its labels and buttons.
    void saveDialogSpeaksGerman_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("look in") << "lookInLabel"
                                 << "Suchen in:";
        QTest::newRow("file name") << "fileNameLabel"
                                   << "Dateiname:";
        QTest::newRow("file type") << "fileTypeLabel"
                                   << "Dateien des Typs:";
    }
    void saveDialogSpeaksGerman()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFileDialog dialog(nullptr, QStringLiteral("Speichern unter"), QDir::tempPath(),
                           QStringLiteral("Richtext (*.RTF)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto *shown = dialog.findChild<QLabel *>(label);
        QVERIFY2(shown, qPrintable(label));
        QCOMPARE(shown->text().remove(QLatin1Char('&')), text);
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList captions;
        for (QAbstractButton *button : buttons->buttons())
            captions << button->text().remove(QLatin1Char('&'));
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Speichern")}));
    }

    // The context menu of every text field.
    void contextMenuSpeaksGerman()
    {
        QLineEdit edit(QStringLiteral("Bahnhof"));
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        const QStringList texts = actionTexts(*menu);
        for (const char *expected : {"Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Alles auswählen"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(QStringLiteral(", "))));
    }

    void standardButtonsSpeakGerman()
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Ja"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nein"));
    }
};

int main(int argc, char **argv)
{
    // As the program starts: the application object loads the texts.
    TourbuchApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_translations.moc"
