#pragma once
// The small pictures of the program's buttons and its icon, drawn in code
// so that they scale and need no image files.

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace controls::pictures {

QIcon info();                       // a blue "i" in a circle
QIcon notes();                      // a yellow note sheet with lines
QIcon print();                      // a printer with a sheet
QIcon help();                       // a question mark
QIcon exit();                       // an open door with an arrow
QIcon ok();                         // a green tick
QPixmap programIcon(int size = 32); // a note in a record

// The printer of print(), on a 16 x 16 grid; the rich-text toolbar scales it
// to its own grid so both show the same printer.
void paintPrinter(QPainter &p);

} // namespace controls::pictures
