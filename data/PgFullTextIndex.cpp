#include "PgFullTextIndex.h"

#include "Backend.h"
#include "FullTextIndex.h"
#include "FullTextQuery.h"
#include "Schema.h"

#include <QMutex>
#include <limits>
#include <map>
#include <optional>

namespace {
// What the server keeps of a vector: a word's position up to 16383 (later ones count as 16383), 256
// positions a word, words shorter than 2047 bytes, 1 MB a vector (words and places). Held to here, so a long
// memo saves rather than failing; phrases past its 16383rd word and words past its first megabyte are then
// not found.
constexpr int MaxPosition = 16383;
constexpr int MaxPositions = 256;
constexpr qsizetype MaxWordBytes = 2046;
constexpr qsizetype MaxVectorBytes = (1 << 20) - 1;
// Records a page when the index is made anew: a server result arrives whole.
constexpr int RebuildPage = 500;

QString quotedWord(const QString& word) {
    QString s = word;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The words of both folded forms, a word's two forms together in text order, so that a text past the
// vector's size keeps both forms of its first words.
std::map<QString, QList<int>> wordsOf(const QString& text) {
    const QString forms[2] = {FullTextQuery::turkish(text), FullTextQuery::ascii(text)};
    const QString marks[2] = {QString(), QString(QChar(PgFullTextIndex::AsciiMark))};
    const QList<QPair<int, int>> spans[2] = {FullTextQuery::words(forms[0]), FullTextQuery::words(forms[1])};
    std::map<QString, QList<int>> words;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < std::max(spans[0].size(), spans[1].size()); ++i)
        for (int f = 0; f < 2; ++f) {
            if (i >= spans[f].size())
                continue;
            const int position = int(std::min<qsizetype>(i + 1, MaxPosition));
            const QString w = marks[f] + forms[f].mid(spans[f][i].first, spans[f][i].second);
            auto it = words.find(w);
            if (it == words.end()) {
                const qsizetype length = w.toUtf8().size();
                // The server's size of a word: its bytes aligned to two, a count and its first place.
                const qsizetype size = length + 1 + 2 + 2;
                if (length > MaxWordBytes || bytes + size > MaxVectorBytes)
                    continue;
                bytes += size;
                words.emplace(w, QList<int>{position});
            } else if (it->second.size() < MaxPositions && it->second.last() != position &&
                       bytes + 2 <= MaxVectorBytes) {
                bytes += 2;
                it->second << position;
            }
        }
    return words;
}

// One element of an array's text form.
QString arrayElement(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString deleteFunction(const Backend& b, const TableDef& t) {
    const QString index = b.quote(FullTextIndex::tableName(t));
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                          "DELETE FROM %2 WHERE rowid BETWEEN OLD.id * %3 AND OLD.id * %3 + %4; "
                          "RETURN NULL; END $f$")
        .arg(b.quote(FullTextIndex::tableName(t) + QStringLiteral("_sil")), index)
        .arg(FullTextIndex::Slots)
        .arg(FullTextIndex::Slots - 1);
}

// Whether each backend (by serial) has the index: asked once, so a save does not ask the server again.
QMutex knownMutex;
std::map<quint64, bool> known;

void remember(const Backend& b, bool present) {
    QMutexLocker lock(&knownMutex);
    known[b.serial()] = present;
}
} // namespace

QStringList PgFullTextIndex::createStatements(const Backend& b, const TableDef& t) {
    const QString index = b.quote(FullTextIndex::tableName(t));
    const QString sil = b.quote(FullTextIndex::tableName(t) + QStringLiteral("_sil"));
    return {QStringLiteral("CREATE TABLE %1 (rowid bigint PRIMARY KEY, metin tsvector NOT NULL)").arg(index),
            QStringLiteral("CREATE INDEX %1 ON %2 USING gin (metin)")
                .arg(b.quote(FullTextIndex::tableName(t) + QStringLiteral("_metin")), index),
            // The names alone, for ranking a word found in most records among the records it names.
            QStringLiteral("CREATE INDEX %1 ON %2 USING gin (metin) WHERE rowid % %3 = 0")
                .arg(b.quote(FullTextIndex::tableName(t) + QStringLiteral("_ad")), index)
                .arg(FullTextIndex::Slots),
            deleteFunction(b, t),
            QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                .arg(sil, b.quote(t.name))};
}

QStringList PgFullTextIndex::createStatements(const Backend& b) {
    return createStatements(b, Schema::diseases()) + createStatements(b, Schema::plants());
}

bool PgFullTextIndex::exists(Backend& b) {
    {
        QMutexLocker lock(&knownMutex);
        if (auto it = known.find(b.serial()); it != known.end() && it->second)
            return true;
    }
    const bool present = b.hasTable(FullTextIndex::tableName(Schema::diseases())) &&
                         b.hasTable(FullTextIndex::tableName(Schema::plants()));
    remember(b, present);
    return present;
}

void PgFullTextIndex::ensure(Backend& b) {
    if (exists(b))
        return;
    WriteTransaction t(b);
    // Saves wait while the index is made from the records, so none is left out of it; another program
    // that made it meanwhile is seen once the lock is had.
    b.exec(QStringLiteral("LOCK TABLE %1, %2 IN SHARE ROW EXCLUSIVE MODE")
               .arg(b.quote(Schema::diseases().name), b.quote(Schema::plants().name)));
    if (!b.hasTable(FullTextIndex::tableName(Schema::diseases())) ||
        !b.hasTable(FullTextIndex::tableName(Schema::plants())))
        rebuild(b);
    t.commit();
    remember(b, true);
}

void PgFullTextIndex::rebuild(Backend& b) {
    std::optional<WriteTransaction> own;
    if (!b.inTransaction())
        own.emplace(b);
    b.exec(QStringLiteral("SET LOCAL client_min_messages = warning")); // no note for what is not there
    for (const TableDef* t : {&Schema::diseases(), &Schema::plants()}) {
        // Made anew rather than emptied: quicker than deleting every row, and the GIN index is built once.
        const QString index = FullTextIndex::tableName(*t);
        b.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                   .arg(b.quote(index + QStringLiteral("_sil")), b.quote(t->name)));
        b.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(b.quote(index)));
        const QStringList create = createStatements(b, *t);
        b.exec(create.first());
        const QStringList fields = FullTextIndex::textFields(*t);
        QStringList cols{QStringLiteral("Id")};
        for (const QString& f : fields)
            cols << b.quote(f);
        auto read = b.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Id > ?1 ORDER BY Id LIMIT %3")
                                  .arg(cols.join(QLatin1Char(',')), b.quote(t->name))
                                  .arg(RebuildPage));
        // A page's rows in one statement, not a statement a row: a push of many records waits on the
        // server's answers otherwise.
        auto write =
            b.prepare(QStringLiteral("INSERT INTO %1 (rowid, metin) SELECT r, CAST(v AS tsvector) FROM "
                                     "unnest(CAST(?1 AS bigint[]), CAST(?2 AS text[])) AS u (r, v)")
                          .arg(b.quote(index)));
        const int names = int(t->searchFields.size());
        QStringList texts, rowids, vectors;
        for (qint64 last = std::numeric_limits<qint64>::min(), rows = RebuildPage; rows == RebuildPage;) {
            read->reset();
            read->bindInt(1, last);
            rowids.clear();
            vectors.clear();
            for (rows = 0; read->step(); ++rows) {
                texts.clear();
                for (int i = 0; i < fields.size(); ++i)
                    texts << read->column(i + 1, true).toString();
                last = read->columnInt(0);
                // As FullTextIndex::Writer writes them: the names in one row, each other text in its own,
                // a blank one in none.
                texts.replace(names - 1, texts.mid(0, names).join(QLatin1Char('\n')));
                for (int i = names - 1; i < texts.size(); ++i)
                    if (!texts[i].trimmed().isEmpty()) {
                        rowids << QString::number(last * FullTextIndex::Slots + FullTextIndex::slotOf(*t, i));
                        vectors << arrayElement(vector(texts[i]));
                    }
            }
            if (rowids.isEmpty())
                continue;
            write->reset();
            write->bindText(1, QLatin1Char('{') + rowids.join(QLatin1Char(',')) + QLatin1Char('}'));
            write->bindText(2, QLatin1Char('{') + vectors.join(QLatin1Char(',')) + QLatin1Char('}'));
            write->run();
        }
        for (const QString& s : create.mid(1))
            b.exec(s);
        // The planner's figures for the words, so the first searches after a push read the right index.
        b.exec(QStringLiteral("ANALYZE %1").arg(b.quote(index)));
    }
    if (own)
        own->commit();
    remember(b, true);
}

QString PgFullTextIndex::vector(const QString& text) {
    QString out;
    for (const auto& [word, positions] : wordsOf(text)) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += quotedWord(word) + QLatin1Char(':');
        for (int i = 0; i < positions.size(); ++i)
            out += (i ? QStringLiteral(",") : QString()) + QString::number(positions[i]);
    }
    return out;
}

QString PgFullTextIndex::phrase(const QStringList& tokens, bool exact, bool prefix) {
    QStringList words;
    for (const QString& t : tokens) {
        const QString w = exact ? t : QChar(AsciiMark) + t;
        if (w.toUtf8().size() > MaxWordBytes)
            return {};
        words << quotedWord(w);
    }
    if (prefix && !words.isEmpty())
        words.last() += QStringLiteral(":*");
    return words.join(QStringLiteral(" <-> "));
}
