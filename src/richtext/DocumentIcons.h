#pragma once
// Print, printer set-up and save on the toolbar of a rich-text document
// window: the same in every window that shows them, whatever else its
// toolbar does.

#include <QString>

class QWidget;

namespace richtext {

class RichTextEditor;
class RichTextToolBar;
struct IconEvent;

// What a window's save dialog offers and how the chosen file is written.
struct DocumentSave {
    enum class Format {
        Rtf,         // rich text, whatever the extension
        ByExtension, // the kind the extension names (see saveDocument)
    };
    QString directory; // where the dialog starts, every time
    QString filter;    // the dialog's choices; the first is the default
    Format format = Format::Rtf;
};

// Takes print (1280/1), printer set-up (1280/2) and save (1024/4): the
// icon is released and the click claimed whatever comes of it, so the
// editor runs no action of its own. Without a printer, print and set-up
// show only the information box; a file that cannot be written shows a
// German error box and leaves the document as it was. Other icons are
// left untouched. True when the click was claimed.
bool documentIconSelection(RichTextToolBar &toolBar, RichTextEditor &editor, IconEvent &event,
                           const DocumentSave &save);

} // namespace richtext
