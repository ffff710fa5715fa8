/*
 * Provides a picture widget and a caption widget, both bound to one field of a DataSource's
 * current record. bindTo connects each control so that a change of its field, a change of the
 * whole record (a null field), or a state change that leaves no open data set calls reload().
 * reload() looks up the field through boundField and shows it again. DbImage decodes the bytes
 * with readPicture, keeping only a centre part no larger than largestShown, and stores the full
 * size and the part's offset. paintEvent uses these to place the part where it lies within the
 * centred full picture. Bytes that give no image set a notice text instead.
 */
#include "DbImage.h"
#include "ErrorBoundary.h"
#include "Picture.h"

#include "data/DataSource.h"
#include "data/Table.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

namespace controls {

namespace {

data::Field *boundField(const QPointer<data::DataSource> &source, const QString &name)
{
    // Nothing is bound without a source, while the data set is closed, or when no field name is
    // set.
    data::Table *table = source ? source->dataSet() : nullptr;
    if (!table || !table->active() || name.isEmpty())
        return nullptr;
    return table->findField(name);
}

// No window shows more than a screen; a little room for larger screens.
QSize largestShown()
{
    // At least 4096 on each side, grown to the virtual desktop: a 5120 x 1440 desktop gives 5120 x
    // 4096.
    QSize size(4096, 4096);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.expandedTo(screen->virtualSize());
    return size;
}

template <class Control>
QList<QMetaObject::Connection> bindTo(Control *control, data::DataSource *source)
{
    QList<QMetaObject::Connection> connections;
    if (!source)
        return connections;
    // Field names match case-insensitively; a null field stands for the whole record, so every
    // bound control reloads.
    connections << guardedConnect(source, &data::DataSource::dataChange, control, [control](const data::Field *field) {
        if (!field || field->fieldName().compare(control->dataField(), Qt::CaseInsensitive) == 0)
            control->reload();
    }) << guardedConnect(source, &data::DataSource::stateChange, control, [control, source] {
        // A closed or missing data set clears the control, since boundField then finds no field.
        if (!source->dataSet() || !source->dataSet()->active())
            control->reload();
    });
    return connections;
}

} // namespace

// --- picture

DbImage::DbImage(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void DbImage::setDataSource(data::DataSource *source)
{
    // The old source's connections go first, otherwise that source would still trigger reloads.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_source = source;
    // A null source yields no connections, and reload() then shows nothing.
    m_connections = bindTo(this, source);
    reload();
}

void DbImage::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    reload();
}

QImage DbImage::readPicture(const QByteArray &bytes, QSize largest, QSize *fullSize, QPoint *offset)
{
    *fullSize = QSize();
    *offset = QPoint();
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Orientation is not applied, so the clip rect worked out from reader.size() matches the
    // decoded image.
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    // Beyond the size check accepts, a picture counts as damaged, as check says.
    if (!full.isValid() || full.isEmpty() || full.width() > MaxPictureSide || full.height() > MaxPictureSide)
        return QImage();
    // Only the centre can ever be seen; a reader that can clip decodes no more.
    const QSize part = full.boundedTo(largest);
    // Example: a 6000 x 3000 picture with largest 4096 x 4096 gives part 4096 x 3000 at (952, 0).
    const QPoint at((full.width() - part.width()) / 2, (full.height() - part.height()) / 2);
    if (part != full)
        reader.setClipRect(QRect(at, part));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QImage();
    // Without clip support the whole picture was decoded; the same centre part is cut from it.
    if (image.size() != part) // the reader ignored the clip
        image = image.copy(QRect(at, part));
    *fullSize = full;
    *offset = at;
    return image;
}

void DbImage::reload()
{
    const data::Field *field = boundField(m_source, m_fieldName);
    const QByteArray bytes = field ? field->asBytes() : QByteArray();
    // The limit is taken again on each reload, so a screen change counts from the next record on.
    m_image = bytes.isEmpty() ? QImage() : readPicture(bytes, largestShown(), &m_fullSize, &m_offset);
    if (m_image.isNull()) {
        m_fullSize = QSize();
        m_offset = QPoint();
    }
    // A picture is there but too large or unreadable: say so instead of an
    // empty area that looks like no picture at all.
    m_notice = !bytes.isEmpty() && m_image.isNull() ? QStringLiteral("Bild kann nicht angezeigt werden") : QString();
    setAccessibleDescription(m_notice);
    update();
}

void DbImage::paintEvent(QPaintEvent *event)
{
    // The base class draws the box frame first; the notice or picture goes inside it.
    QFrame::paintEvent(event);
    if (!m_notice.isEmpty()) {
        QPainter painter(this);
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, m_notice);
        return;
    }
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    // Centred at its own size; what lies beyond the area is cut off.
    const QPoint origin(area.x() + (area.width() - m_fullSize.width()) / 2,
                        area.y() + (area.height() - m_fullSize.height()) / 2);
    painter.drawImage(origin + m_offset, m_image);
}

// --- caption

DbText::DbText(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void DbText::setDataSource(data::DataSource *source)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_source = source;
    m_connections = bindTo(this, source);
    reload();
}

void DbText::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    reload();
}

void DbText::reload()
{
    const data::Field *field = boundField(m_source, m_fieldName);
    const QString text = field ? field->asString() : QString();
    // textShown fires on every reload, also for empty text and an unchanged value.
    setText(text);
    emit textShown(text);
}

} // namespace controls
