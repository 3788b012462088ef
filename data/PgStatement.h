#pragma once

#include "Backend.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class PgBackend;
struct pg_result;

// A statement of a PgBackend: the SQL text (already in the server's $N form) run through the server's
// prepared statement of that text, which the backend keeps. All rows of one run are fetched at once:
// the record sets read keys a page at a time and rows one at a time, so a result stays small.
// Results come in the text format, or in the binary one when they hold a bytea column, so that pictures
// arrive byte for byte without the text format's hex doubling.
class PgStatement : public BackendStatement {
public:
    PgStatement(PgBackend& backend, QString sql);
    ~PgStatement() override;

    void reset() override;
    void bind(int index, const QVariant& value) override;
    void bindText(int index, const QString& text) override;
    void bindInt(int index, qint64 value) override;
    bool step() override;

    int columnCount() const override;
    qint64 columnInt(int col) const override;
    QVariant column(int col, bool asText) const override;

    // Rows changed by the last run (INSERT, UPDATE, DELETE without RETURNING).
    qint64 rowsAffected() const;

private:
    void execute();
    void clearResult();

    PgBackend& backend_;
    QString sql_;
    QList<QVariant> params_;
    pg_result* result_ = nullptr;
    bool binary_ = false;
    bool executed_ = false;
    int row_ = -1;
};
