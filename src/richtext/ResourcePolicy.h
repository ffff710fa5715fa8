#pragma once
// What a document may show and open, decided here for every document the
// program reads, shows, prints or saves. A text comes from a table file
// someone else may have written: it never makes the program read a file or
// the network. Its pictures are the ones it carries itself, named by data
// URIs, so they travel with every copy of the text or of a part of it;
// any other picture reference shows as an empty frame with its
// alternative text.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>

class QTextDocument;

namespace richtext {

// Makes the policy hold for every document of the process. Called by
// every reader and view of documents; doing it again changes nothing.
void installResourcePolicy();

// The name under which a picture's bytes (PNG or JPEG) travel with the
// text: a data URI.
QString embeddedPictureName(const QByteArray &bytes, const QByteArray &mimeType);
bool isEmbeddedPictureName(const QString &name);

// The picture a document shows under `name`: an embedded picture, or for
// anything else an empty frame naming the alternative text.
QImage policyPicture(const QUrl &name);
// Whether the image is such a frame, not a picture of the text.
bool isPlaceholderPicture(const QImage &image);

// Rewrites every picture reference of the document that is not embedded
// into an empty frame with its alternative text, so no later copy,
// window or output can follow it.
void neutralisePictureReferences(QTextDocument &document);

// Only web pages and e-mail addresses are ever opened; a file, a script
// or a bare path is shown but never followed.
bool isOpenableLink(const QUrl &url);
// Opens an openable link with the desktop's default program (or what a
// test put in its place); returns whether it was handed on.
bool openLink(const QUrl &url);
// Where openLink hands a link; returns the one before. An empty function
// restores the desktop's.
using LinkOpener = std::function<bool(const QUrl &)>;
LinkOpener setLinkOpener(LinkOpener opener);

// A web or e-mail address written as plain text around the position of
// the text (www.…, http(s)://…, name@host.tld), as a link; empty if none.
QUrl plainTextLinkAt(const QString &text, qsizetype position);

} // namespace richtext
