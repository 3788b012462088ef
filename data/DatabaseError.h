#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the program: its message is what the standard exception display shows, in
// Turkish. The engine's own words, when there are any, go in details: shown folded away and logged, never
// mixed into the message.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, const QString& details = {})
        : std::runtime_error(message.toStdString()), message_(message), details_(details) {}
    const QString& message() const { return message_; }
    const QString& details() const { return details_; }

private:
    QString message_;
    QString details_;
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

// The technical details of an exception (the engine's text), or nothing.
inline QString exceptionDetails(const std::exception& e) {
    if (auto* d = dynamic_cast<const DatabaseError*>(&e))
        return d->details();
    return {};
}
