#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// A fresh DATA.tnv with the full schema in a temporary folder, made the current directory while the
// object lives (the program resolves DATA.tnv and its templates against the current directory).
class TestCatalogue {
public:
    explicit TestCatalogue(bool enter = true);
    ~TestCatalogue();

    QString dir() const { return dir_.path(); }
    QString path() const; // the DATA.tnv path

    // Inserts one row directly (keeps the search keys right); returns the new Id.
    qint64 insert(const QString& table, const QVariantMap& values);
    qint64 plant(const QString& genelAdi, const QString& latinceAdi = {}, const QString& yerelAdi = {});
    qint64 disease(const QString& genelAdi, const QString& latinceAdi = {});
    qint64 user(const QString& name, const QString& password); // stored hashed
    int count(const QString& table);
    QVariant value(const QString& table, qint64 id, const QString& field);

    QSqlDatabase& db() { return db_; }

private:
    QTemporaryDir dir_;
    QString oldCwd_;
    QString connName_;
    QSqlDatabase db_;
};
