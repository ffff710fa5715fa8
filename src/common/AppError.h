#pragma once
#include <QString>
#include <stdexcept>

// The base of the program's own errors. The message is German, complete and
// meant for the user: the error box shows it as it is. what() holds the same
// text for logs.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
