#pragma once

#include <QSqlDatabase>
#include <QtGlobal>

// Large made-up catalogues for benchmarks and load trials (`kelvora-db generate`): Turkish-looking names
// with a spread of first letters (Ç, İ, I, Ö, Ş, Ü among them), memos of realistic length, optional
// pictures. The same seed gives the same catalogue, whether or not memos and pictures are written, so two
// catalogues that differ only in those bytes can be compared.
namespace SyntheticCatalogue {
struct Options {
    qint64 plants = 0;
    qint64 diseases = 0;
    bool pictures = false; // every plant gets a small picture
    bool memos = true;     // false: memo fields stay NULL (a catalogue of names only)
    quint64 seed = 20240601;
};

struct Counts {
    qint64 plants = 0;
    qint64 diseases = 0;
    qint64 pictures = 0;
};

// Inserts the rows and their search keys into an empty catalogue, through the raw SQLite handle behind
// db (which must be the QSQLITE driver). Runs inside the caller's transaction. Throws DatabaseError.
Counts fill(QSqlDatabase& db, const Options& options);
} // namespace SyntheticCatalogue
