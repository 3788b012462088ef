/*
 * Runs one SQL text through its PgBackend and reads the result the way the data layer reads a
 * SQLite statement. bind() fills one-based parameter slots. The first step() runs the text through
 * PgBackend::run() and keeps the whole libpq result; later steps move a row cursor over it.
 * column() converts the current row's value by the column's type oid and the result's format. The
 * result and cursor last until the next run, reset() or destruction; reset() also drops the bound
 * values, while running again keeps them.
 */
#include "PgStatement.h"

#include "DatabaseError.h"
#include "PgBackend.h"

#include <QDate>
#include <QDateTime>
#include <QtEndian>
#include <cstring>
#include <libpq-fe.h>

namespace {
// PostgreSQL's built-in type oids, as PQftype() reports them for a column.
enum Oid : unsigned {
    Bool = 16,
    Bytea = 17,
    Char = 18,
    Name = 19,
    Int8 = 20,
    Int2 = 21,
    Int4 = 23,
    Text = 25,
    Oid_ = 26,
    Float4 = 700,
    Float8 = 701,
    Unknown = 705,
    Bpchar = 1042,
    Varchar = 1043,
    Date = 1082,
    Timestamp = 1114,
    TimestampTz = 1184,
};

// Binary timestamps and dates count from this day: microseconds and days since 2000-01-01.
const QDate PostgresEpoch(2000, 1, 1);

// Binary values arrive in network byte order; memcpy reads them from an address that may not be
// aligned.
template <typename T> T bigEndian(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromBigEndian(v);
}

// A timestamp as the text format gives it under DateStyle ISO: seconds, then a fraction only when there
// is one.
QString timestampText(qint64 micros) {
    // Integer division truncates toward zero, so before the epoch frac comes out negative and is
    // moved into range: micros = -1 gives secs -1 and frac 999999, that is 1999-12-31
    // 23:59:59.999999.
    qint64 secs = micros / 1000000, frac = micros % 1000000;
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    const QDateTime t = QDateTime(PostgresEpoch, QTime(0, 0), Qt::UTC).addSecs(secs);
    QString out = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Trailing zeros of the fraction are dropped: 1500000 microseconds gives 2000-01-01
    // 00:00:01.5, and a whole second gets no fraction.
    if (frac) {
        QString f = QStringLiteral("%1").arg(frac, 6, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        out += QLatin1Char('.') + f;
    }
    return out;
}

// One value of a binary result.
QVariant fromBinary(unsigned type, const char* p, int n, bool asText) {
    // Integers and booleans come back as qlonglong, booleans as 0 or 1, or as decimal text when
    // asText is set. Timestamps and dates are text either way, and an unlisted type throws.
    switch (type) {
    case Bytea:
        return asText ? QVariant(QString::fromUtf8(p, n)) : QVariant(QByteArray(p, n));
    case Int8:
        return asText ? QVariant(QString::number(bigEndian<qint64>(p)))
                      : QVariant(qlonglong(bigEndian<qint64>(p)));
    case Int4:
    case Oid_:
        return asText ? QVariant(QString::number(bigEndian<qint32>(p)))
                      : QVariant(qlonglong(bigEndian<qint32>(p)));
    case Int2:
        return asText ? QVariant(QString::number(bigEndian<qint16>(p)))
                      : QVariant(qlonglong(bigEndian<qint16>(p)));
    case Bool:
        return asText ? QVariant(QString::number(p[0] ? 1 : 0)) : QVariant(qlonglong(p[0] ? 1 : 0));
    case Float8: {
        const quint64 bits = bigEndian<quint64>(p);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // A double written with 17 significant digits reads back as the same value; 9 digits do
        // the same for a float.
        return asText ? QVariant(QString::number(d, 'g', 17)) : QVariant(d);
    }
    case Float4: {
        const quint32 bits = bigEndian<quint32>(p);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return asText ? QVariant(QString::number(f, 'g', 9)) : QVariant(double(f));
    }
    case Timestamp:
    case TimestampTz:
        // The zoned type is shown as the same UTC wall time, without a zone.
        return QVariant(timestampText(bigEndian<qint64>(p)));
    case Date:
        return QVariant(PostgresEpoch.addDays(bigEndian<qint32>(p)).toString(Qt::ISODate));
    case Text:
    case Varchar:
    case Bpchar:
    case Name:
    case Char:
    case Unknown:
        return QVariant(QString::fromUtf8(p, n));
    default:
        throw DatabaseError(QStringLiteral("Sunucudan okunan bir değerin türü tanınmadı; değer okunamadı"),
                            QStringLiteral("binary result of type oid %1").arg(type));
    }
}

// One value of a text result: numbers as numbers unless text is asked for, everything else as text.
QVariant fromText(unsigned type, const char* p, int n, bool asText) {
    // fromRawData does not copy the bytes; raw is used only inside this call, while the result
    // still holds them.
    const QByteArray raw = QByteArray::fromRawData(p, n);
    if (asText)
        return type == Bool ? QVariant(QString::number(raw == "t" ? 1 : 0))
                            : QVariant(QString::fromUtf8(p, n));
    switch (type) {
    case Int8:
    case Int4:
    case Int2:
    case Oid_:
        // QByteArray::toLongLong gives 0 for text it cannot read.
        return QVariant(qlonglong(raw.toLongLong()));
    case Bool:
        // The text format spells true as t, which becomes 1, as SQLite stores it.
        return QVariant(qlonglong(raw == "t" ? 1 : 0));
    case Float4:
    case Float8:
        return QVariant(raw.toDouble());
    default:
        return QVariant(QString::fromUtf8(p, n));
    }
}
} // namespace

PgStatement::PgStatement(PgBackend& backend, QString sql) : backend_(backend), sql_(std::move(sql)) {}

PgStatement::~PgStatement() {
    clearResult();
}

// Frees the result and puts the cursor before the first row; setting executed_ to false makes the
// next step() run the statement again.
void PgStatement::clearResult() {
    if (result_)
        PQclear(result_);
    result_ = nullptr;
    executed_ = false;
    row_ = -1;
}

void PgStatement::reset() {
    clearResult();
    params_.clear();
}

void PgStatement::bind(int index, const QVariant& value) {
    if (index < 1)
        throw DatabaseError(QStringLiteral("Geçersiz parametre numarası %1").arg(index));
    // Parameters are one-based. Binding 3 on an empty list grows it to three entries, leaving 1
    // and 2 as null QVariants until they are bound.
    if (params_.size() < index)
        params_.resize(index);
    params_[index - 1] = value;
}

void PgStatement::bindText(int index, const QString& text) {
    bind(index, QVariant(text));
}

void PgStatement::bindInt(int index, qint64 value) {
    bind(index, QVariant(qlonglong(value)));
}

void PgStatement::execute() {
    clearResult();
    result_ = backend_.run(sql_, params_, binary_);
    executed_ = true;
}

// Example with a two-row result: the first two calls land on rows 0 and 1 and return true. The
// third returns false with row_ at 2, so column() gives nothing. A fourth call runs the statement
// again.
bool PgStatement::step() {
    if (!executed_)
        execute();
    if (row_ + 1 < PQntuples(result_)) {
        ++row_;
        return true;
    }
    // Past the end: the next step runs the statement again, as a reset SQLite statement would.
    row_ = PQntuples(result_);
    executed_ = false;
    return false;
}

int PgStatement::columnCount() const {
    return result_ ? PQnfields(result_) : 0;
}

qint64 PgStatement::columnInt(int col) const {
    // A NULL or out-of-range value comes back as an invalid QVariant, which reads as 0.
    const QVariant v = column(col, false);
    return v.toLongLong();
}

// Gives an invalid QVariant before the first step, after the last row, for a column outside the
// result, and for NULL.
QVariant PgStatement::column(int col, bool asText) const {
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_) || col < 0 || col >= PQnfields(result_) ||
        PQgetisnull(result_, row_, col))
        return {};
    const char* p = PQgetvalue(result_, row_, col);
    const int n = PQgetlength(result_, row_, col);
    const unsigned type = PQftype(result_, col);
    return binary_ ? fromBinary(type, p, n, asText) : fromText(type, p, n, asText);
}

qint64 PgStatement::rowsAffected() const {
    // PQcmdTuples gives an empty string for commands that report no count, and that reads as 0.
    return result_ ? QByteArray(PQcmdTuples(result_)).toLongLong() : 0;
}
