#pragma once
// A stored text read as a whole number, the one way every reader of an
// integer field reads it: blanks around the digits are allowed, anything
// else makes it no number.

#include <QByteArrayView>
#include <QStringView>
#include <optional>

namespace data {

std::optional<int> wholeNumber(QStringView text);
// The same for the UTF-8 bytes a query gives, without a QString for the
// plain digits most such fields hold.
std::optional<int> wholeNumber(QByteArrayView utf8);

} // namespace data
