#pragma once
// Data-bound picture and caption controls. The picture is shown at its own
// size, centred, never stretched: a larger one loses its edges, a smaller
// one has space around it. Bytes that make no picture leave it empty.

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>

namespace data {
class DataSource;
class Field;
} // namespace data

namespace controls {

class DbImage : public QFrame {
    Q_OBJECT
public:
    explicit DbImage(QWidget *parent = nullptr);

    void setDataSource(data::DataSource *source);
    void setDataField(const QString &fieldName);
    const QString &dataField() const { return m_fieldName; }

    // The picture's full size; empty when there is none or it cannot be read.
    QSize pictureSize() const { return m_fullSize; }
    // The part kept for showing: the centre, at most as large as a screen
    // could show, so that a huge picture costs no more than a screenful.
    const QImage &shownPart() const { return m_image; }
    bool hasPicture() const { return !m_image.isNull(); }
    // "Bild kann nicht angezeigt werden" for a stored picture that is too
    // large or unreadable, shown in the area; empty otherwise.
    const QString &notice() const { return m_notice; }

    // Reads a picture from bytes, keeping only the centre of at most
    // `largest`; empty image when the bytes make none. `fullSize` gets the
    // picture's own size and `offset` where the part lies in it.
    static QImage readPicture(const QByteArray &bytes, QSize largest, QSize *fullSize, QPoint *offset);

    // Reads the field of the current record again.
    void reload();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<data::DataSource> m_source;
    QString m_fieldName;
    QImage m_image;
    QString m_notice;
    QSize m_fullSize;
    QPoint m_offset; // of the part kept within the full picture
    QList<QMetaObject::Connection> m_connections;
};

// A one-line label showing a text field of the current record. The text
// can be selected and copied by keyboard; a screen reader reads it as the
// label's name.
class DbText : public QLabel {
    Q_OBJECT
public:
    explicit DbText(QWidget *parent = nullptr);
    void setDataSource(data::DataSource *source);
    void setDataField(const QString &fieldName);
    const QString &dataField() const { return m_fieldName; }
    void reload();

signals:
    // The text of a record is shown; also when it is empty.
    void textShown(const QString &text);

private:
    QPointer<data::DataSource> m_source;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace controls
