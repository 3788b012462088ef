#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// What a Jet column holds, as far as the import cares.
enum class JetType { Integer, Real, Boolean, Text, Memo, DateTime, Binary, Other };

struct JetColumn {
    QString name;
    JetType type = JetType::Other;
    int maxChars = 0; // Text: the declared size in characters; 0 otherwise
};

// Reads a Microsoft Jet 4.0 (Access 2000) database file with libmdb, value for value.
//
// A row arrives as plain values in the order asked for: an invalid QVariant for NULL, QString for text and
// memo (decoded from Jet's UTF-16 and its 1-byte compression ourselves, so characters outside the basic
// plane survive), QByteArray for OLE and binary (bytes unchanged; empty is distinct from NULL), qint64 for
// integers, double, bool, and QDateTime (UTC-less wall time, seconds) for dates. Memos and OLE values
// are read whole, however long.
//
// The file is checked before libmdb sees it (header, version, whole pages), and every long value is checked
// against its stored length, so a damaged or truncated file raises DatabaseError with a Turkish message
// instead of yielding quietly cut data.
class JetReader {
public:
    static constexpr int PageSize = 4096; // Jet 4

    // Opens path for reading; throws DatabaseError when it is missing, not a Jet 4 file or damaged.
    explicit JetReader(const QString& path);
    ~JetReader();
    JetReader(const JetReader&) = delete;
    JetReader& operator=(const JetReader&) = delete;

    const QString& path() const { return path_; }

    // The user tables, in catalogue order (system tables left out).
    QStringList tableNames() const;
    // The catalogue name of a table, matched case-insensitively as Jet does; empty when absent.
    QString findTable(const QString& name) const;
    // The columns of a table, in declared order; throws when the table is missing or unreadable.
    QList<JetColumn> columns(const QString& table) const;
    // The row count the table definition records (deleted rows excluded).
    qint64 rowCount(const QString& table) const;

    // Calls onRow once per live row, in stored order, with the values of the named columns (matched
    // case-insensitively). Throws DatabaseError on a missing column or a value that cannot be read whole;
    // an exception thrown by onRow stops the walk and passes through.
    void readRows(const QString& table, const QStringList& columnNames,
                  const std::function<void(const QVariantList&)>& onRow) const;

    // Header checks alone, without libmdb: throws DatabaseError when path is not a readable Jet 4 file.
    static void checkFile(const QString& path);

    // Jet's text encoding: UTF-16LE, or with the FF FE mark, runs of 1-byte characters and 2-byte
    // characters switched by a zero byte.
    static QString decodeText(const char* data, qsizetype size);
    // Jet's date: days since 1899-12-30 with the time of day as the fraction; before that day the
    // whole part counts back and the fraction still runs forward. Rounded to the second.
    static QDateTime decodeDate(double value);

private:
    struct Handle;
    QString path_;
    std::unique_ptr<Handle> h_;
};
