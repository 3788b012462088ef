#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the program: its message is what the standard exception display shows.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Raised to leave a handler quietly: the exception display shows nothing for it.
class AbortError : public DatabaseError {
public:
    AbortError() : DatabaseError(QString()) {}
};

// The message of any exception, as the user is to read it.
inline QString exceptionMessage(const std::exception& e) {
    if (auto* d = dynamic_cast<const DatabaseError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}
