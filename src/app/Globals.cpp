#include "app/Globals.h"

#include "app/FilterSettings.h"
#include "app/IniFile.h"
#include "app/MarginSettings.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Globals {

QString ProgramDir;
int AddressTotal = 0;

bool NotesOnTop = false;
bool TextOnTop = false;
bool PictureOnTop = false;
bool SearchOnTop = false;
namespace {
// Before start-up every value is empty, 0 or false, the filter too.
constexpr FilterSettings UnsetFilter{false, false, false, false, false, 0, 0};
} // namespace

FilterSettings Filter = UnsetFilter;
int MarginLeft = 0;
int MarginRight = 0;
int MarginTop = 0;
int MarginBottom = 0;

void resetProgramState()
{
    ProgramDir.clear();
    AddressTotal = 0;
    NotesOnTop = TextOnTop = PictureOnTop = SearchOnTop = false;
    Filter = UnsetFilter;
    MarginLeft = MarginRight = MarginTop = MarginBottom = 0;
}

QString settingsFileName()
{
    return settingsFileIn(ProgramDir);
}

QString helpFileName()
{
    return ProgramDir + QStringLiteral("Tourbuch.hlp");
}

namespace {

const QString OnTopKey = QStringLiteral("Immer im Vordergrund");
const QString SectionNotes = QStringLiteral("NOTIZEN");
const QString SectionTexts = QStringLiteral("TEXTE");
const QString SectionPictures = QStringLiteral("BILDER");
const QString SectionSearch = QStringLiteral("SUCHE");

const QString KeyLeft = QStringLiteral("Position X");
const QString KeyTop = QStringLiteral("Position Y");
const QString KeyWidth = QStringLiteral("Breite");
const QString KeyHeight = QStringLiteral("Hoehe");

// Outer (frame) measures of a window and their setters. The frame margins
// are zero until the window has been shown.
QSize frameExtra(const QWidget *w)
{
    return w->frameGeometry().size() - w->geometry().size();
}

void setOuterLeft(QWidget *w, int left)
{
    w->move(left, w->frameGeometry().y());
}
void setOuterTop(QWidget *w, int top)
{
    w->move(w->frameGeometry().x(), top);
}
void setOuterWidth(QWidget *w, int width)
{
    w->resize(width - frameExtra(w).width(), w->geometry().height());
}
void setOuterHeight(QWidget *w, int height)
{
    w->resize(w->geometry().width(), height - frameExtra(w).height());
}

} // namespace

void LoadSettings()
{
    const IniBatch ini(settingsFileName());
    NotesOnTop = ini.readBool(SectionNotes, OnTopKey, true);
    TextOnTop = ini.readBool(SectionTexts, OnTopKey, true);
    PictureOnTop = ini.readBool(SectionPictures, OnTopKey, true);
    SearchOnTop = ini.readBool(SectionSearch, OnTopKey, true);
    Filter = readFilterSettings(ini);
    const MarginSettings margins = readMarginSettings(ini);
    MarginLeft = margins.left;
    MarginRight = margins.right;
    MarginTop = margins.top;
    MarginBottom = margins.bottom;
}

void SaveSettings()
{
    // All or nothing: the file is written once, when every value is set.
    IniBatch ini(settingsFileName());
    ini.writeBool(SectionNotes, OnTopKey, NotesOnTop);
    ini.writeBool(SectionTexts, OnTopKey, TextOnTop);
    ini.writeBool(SectionPictures, OnTopKey, PictureOnTop);
    writeFilterSettings(ini, Filter);
    writeMarginSettings(ini, {MarginLeft, MarginRight, MarginTop, MarginBottom});
    ini.commit();
}

bool isSizeable(const QWidget *window)
{
    return window->minimumSize() != window->maximumSize();
}

void LoadWindowPlacement(const QString &section, QWidget *window, int defaultLeft, int defaultTop, int defaultWidth,
                         int defaultHeight)
{
    const IniBatch ini(settingsFileName());
    // Any integer may stand in the file; far beyond every screen a value
    // means nothing more, and adding frame sizes to it must not overflow.
    constexpr int Far = 1 << 20;
    const auto read = [&](const QString &key, int defaultValue) {
        return std::clamp(ini.readInteger(section, key, defaultValue), -Far, Far);
    };
    // 1, 2: position.
    setOuterLeft(window, read(KeyLeft, defaultLeft));
    setOuterTop(window, read(KeyTop, defaultTop));
    // 3: size, only for a sizeable window.
    if (isSizeable(window)) {
        setOuterWidth(window, read(KeyWidth, defaultWidth));
        setOuterHeight(window, read(KeyHeight, defaultHeight));
    }

    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int screenWidth = screen->geometry().width();
    const int screenHeight = screen->geometry().height();
    // 4, 5: no larger than the screen.
    if (screenWidth < window->frameGeometry().width())
        setOuterWidth(window, screenWidth);
    if (screenHeight < window->frameGeometry().height())
        setOuterHeight(window, screenHeight);
    // 6, 7: not beyond the right and bottom edges; a negative edge stays.
    const QRect frame = window->frameGeometry();
    if (frame.x() + frame.width() > screenWidth)
        setOuterLeft(window, screenWidth - frame.width());
    if (window->frameGeometry().y() + frame.height() > screenHeight)
        setOuterTop(window, screenHeight - frame.height());
    // A window lying wholly left of or above the screen could never be
    // reached again: it comes back to the edge.
    if (window->frameGeometry().x() + frame.width() <= 0)
        setOuterLeft(window, 0);
    if (window->frameGeometry().y() + frame.height() <= 0)
        setOuterTop(window, 0);
}

void SaveWindowPlacement(const QString &section, QWidget *window)
{
    IniBatch ini(settingsFileName());
    const QRect frame = window->frameGeometry();
    ini.writeInteger(section, KeyLeft, frame.x());
    ini.writeInteger(section, KeyTop, frame.y());
    if (isSizeable(window)) {
        ini.writeInteger(section, KeyWidth, frame.width());
        ini.writeInteger(section, KeyHeight, frame.height());
    }
    ini.commit();
}

int ReadSettingInt(const QString &section, const QString &key, int defaultValue)
{
    return IniFile(settingsFileName()).readInteger(section, key, defaultValue);
}

void WriteSettingInt(const QString &section, const QString &key, int value)
{
    IniFile(settingsFileName()).writeInteger(section, key, value);
}

} // namespace Globals
