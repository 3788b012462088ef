#include "SyntheticCatalogue.h"

#include "DatabaseError.h"
#include "DemoPictures.h"
#include "DerivedKeys.h"
#include "FullTextIndex.h"
#include "Schema.h"
#include "SqliteBackend.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {
// splitmix64: fast, and the same seed gives the same catalogue on every machine.
class Random {
public:
    explicit Random(quint64 seed) : state_(seed) {}
    quint64 next() {
        quint64 z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return size_t(next() % n); }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }
    bool chance(int percent) { return below(100) < size_t(percent); }

private:
    quint64 state_;
};

// Every letter a Turkish name can start with, each with a few openings.
const char* const openings[] = {
    "Ak", "Al", "Ar", "As", "Ay", "Ba", "Be", "Bö", "Bu", "Bi", "Ca", "Ce", "Ci", "Ça", "Çe", "Çi",
    "Ço", "Çö", "Da", "De", "Di", "Do", "Dü", "El", "Em", "Er", "Ev", "Fa", "Fe", "Fi", "Ga", "Ge",
    "Gö", "Gü", "Ha", "He", "Hi", "Hü", "Il", "Ir", "Is", "Ih", "İl", "İn", "İs", "İğ", "Ka", "Ke",
    "Ki", "Ko", "Kö", "Ku", "Kü", "La", "Le", "Li", "Ma", "Me", "Mi", "Mo", "Mü", "Na", "Ne", "Ni",
    "Ok", "Ol", "Or", "Ot", "Öd", "Ök", "Ör", "Öz", "Pa", "Pe", "Pi", "Po", "Ra", "Re", "Ri", "Sa",
    "Se", "Si", "So", "Sü", "Şa", "Şe", "Şi", "Şü", "Ta", "Te", "Ti", "To", "Tü", "Ul", "Ur", "Us",
    "Uy", "Üç", "Ül", "Üz", "Ün", "Va", "Ve", "Ya", "Ye", "Yı", "Yo", "Yu", "Za", "Ze", "Zı"};
const char* const middles[] = {"ra", "la", "ne", "ri", "mu", "şa", "çe", "ğı", "ka", "lı",
                               "de", "ye", "zı", "ba", "gü", "nı", "ta", "ve", "sü", "ro",
                               "pe", "dı", "fi", "cı", "ha", "me", "lo", "ğa", "kö", "yu"};
const char* const endings[] = {"k", "n", "r", "l", "m", "t", "z", "ş", "ç", "s", "y", "p", "", "", ""};
const char* const plantWords[] = {"otu",       "çiçeği", "dikeni",    "kökü",   "gülü",   "yaprağı",
                                  "sarmaşığı", "çalısı", "yoncası",   "kekiği", "nanesi", "papatyası",
                                  "soğanı",    "lalesi", "fesleğeni", "",       "",       ""};
const char* const adjectives[] = {"Sarı ",  "Kara ",  "Ak ",    "Kızıl ",  "Dağ ",  "Yabani ",
                                  "Büyük ", "Küçük ", "Acı ",   "Tatlı ",  "Mor ",  "Orman ",
                                  "Çoban ", "İnce ",  "Ölmez ", "Şifalı ", "Uzun ", "Üç yapraklı "};
const char* const diseaseWords[] = {"hastalığı", "iltihabı",  "ağrısı",  "yetmezliği", "sancısı",
                                    "döküntüsü", "kaşıntısı", "şişliği", "tutulması",  "bozukluğu"};

const char* const genusStarts[] = {"Sal", "Men", "Thy", "Ori", "Ach", "Ur",  "Til", "Ros", "Mal",
                                   "Cal", "Hyp", "Ech", "Foe", "Gly", "Cur", "Zin", "Ver", "Lav",
                                   "Art", "Pim", "Ane", "Nig", "Pla", "Sam", "Tri"};
const char* const genusMiddles[] = {"vi", "ga", "li", "ce", "ra", "no", "mi", "te", "ro", "phy", "ca", ""};
const char* const genusEnds[] = {"a", "um", "us", "ia", "is", "on", "ella", "ago", "anthus", "ium"};
const char* const epithets[] = {"officinalis",  "vulgaris",  "sativa",   "alba",  "montana",
                                "orientalis",   "anatolica", "pontica",  "minor", "major",
                                "angustifolia", "latifolia", "perennis", "annua", "syriaca",
                                "cappadocica",  "tomentosa", "glabra",   "aurea", "rubra"};
const char* const diseaseLatinEnds[] = {"itis", "osis", "algia", "ia", "oma", "pathia"};

// Sentences per memo field; a memo is a random run of them, of realistic length.
const char* const properties[] = {"Çok yıllık, 30–80 cm boyunda otsu bir bitkidir. ",
                                  "Yaprakları karşılıklı dizilmiş, kenarları dişli ve hafifçe tüylüdür. ",
                                  "Çiçekleri yaz başında açar ve hoş bir koku yayar. ",
                                  "Köklerinde ve yapraklarında uçucu yağ, tanen ve flavonoitler bulunur. ",
                                  "Gövdesi dik, dallı ve tabana doğru odunsudur. ",
                                  "Meyvesi küçük, kuru ve tek tohumludur. ",
                                  "Kurutulduğunda rengini ve kokusunu uzun süre korur. "};
const char* const uses[] = {"Geleneksel olarak hazımsızlık ve şişkinlikte kullanılır. ",
                            "Halk arasında öksürüğü yatıştırmak için çayı içilir. ",
                            "Haricen küçük yaraların bakımında kompres olarak uygulanır. ",
                            "Hafif yatıştırıcı etkisiyle uykuya dalmayı kolaylaştırdığı bilinir. ",
                            "Bu kullanımları destekleyen klinik kanıt sınırlıdır. ",
                            "İştah açıcı ve gaz giderici olarak bilinir. "};
const char* const preparations[] = {
    "Bir çay kaşığı kurutulmuş bitki bir su bardağı kaynar suda 10 dakika demlenir. ",
    "Süzüldükten sonra günde iki bardak içilebilir. ",
    "Kökler soğuk suda birkaç saat bekletilerek hazırlanır. ",
    "Kompres için çay ılıtılır ve temiz bir bezle uygulanır. ",
    "Uzun süre kullanılmadan önce doktora danışılmalıdır. "};
const char* const complaints[] = {"Hazımsızlık, ",   "şişkinlik, ",      "öksürük, ",
                                  "boğaz ağrısı, ",  "uykusuzluk, ",     "gerginlik, ",
                                  "küçük yaralar, ", "eklem ağrıları, ", "iştahsızlık. "};
const char* const places[] = {"Çiçeklenme döneminde, Haziran–Temmuz aylarında toplanır. ",
                              "Gölgede, havadar bir yerde kurutulur. ",
                              "Ege ve Akdeniz bölgelerinin kayalık yamaçlarında yetişir. ",
                              "Karadeniz'in nemli orman kenarlarında yaygındır. ",
                              "İç Anadolu'nun kuru çayırlarında ve yol kenarlarında bulunur. ",
                              "Bahçelerde kolayca yetiştirilir. "};
const char* const notes[] = {"Hamilelikte kullanılmamalıdır.", "Uzun süreli kullanımda doktora danışınız.",
                             "Çocuklardan uzak tutunuz.", "Alerjisi olanlar dikkatli olmalıdır."};
const char* const definitions[] = {"Sık görülen, çoğunlukla kendiliğinden geçen bir rahatsızlıktır. ",
                                   "Belirtiler birkaç gün içinde artar, sonra yavaş yavaş azalır. ",
                                   "Yaşlılarda ve çocuklarda daha ağır seyredebilir. ",
                                   "Beslenme alışkanlıkları ve stres yakınmaları artırabilir. ",
                                   "Tanı, muayene ve gerekirse tahlillerle konur. "};
const char* const herbs[] = {
    "Papatya, ", "nane, ",   "ıhlamur, ", "kekik, ",
    "rezene, ",  "melisa, ", "adaçayı. ", "Örnek: bir çay kaşığı karışım bir bardak kaynar suda demlenir. "};
const char* const warnings[] = {"Yüksek ateş, şiddetli ağrı ya da nefes darlığı varsa doktora başvurunuz. ",
                                "Belirtiler bir haftadan uzun sürerse doktora danışınız. ",
                                "Bitkisel ürünler ilaç tedavisinin yerini tutmaz. ",
                                "Hamileler ve düzenli ilaç kullananlar önce doktora danışmalıdır. "};
const char* const diseaseNotes[] = {"Bol sıvı almak yararlıdır. ", "Dinlenmek iyileşmeyi hızlandırır. ",
                                    "Düzenli uyku ve hareket önerilir. "};

template <size_t N> void memo(Random& r, std::string& out, const char* const (&sentences)[N]) {
    out.clear();
    const size_t target = 120 + r.below(360); // the demo's memos run from 100 to 500 characters
    // From a random sentence on, in turn: no sentence repeats until all have been used.
    for (size_t i = r.below(N); out.size() < target; ++i)
        out += sentences[i % N];
    out.pop_back(); // the trailing space
    if (out.back() == ',')
        out.back() = '.';
}

void turkishName(Random& r, std::string& out, const char* const* words, size_t wordCount) {
    out.clear();
    if (r.chance(20))
        out += r.pick(adjectives);
    const size_t start = out.size();
    out += r.pick(openings);
    for (size_t i = 1 + r.below(2); i > 0; --i)
        out += r.pick(middles);
    out += r.pick(endings);
    if (start > 0) { // after an adjective the name goes on in lower case, as Turkish writes it
        if (out.compare(start, 2, "İ") == 0)
            out.replace(start, 2, "i");
        else if (out[start] == 'I')
            out.replace(start, 1, "ı");
        else
            out =
                QString::fromUtf8(out.data(), qsizetype(start)).toStdString() +
                QString::fromUtf8(out.data() + start, qsizetype(out.size() - start)).toLower().toStdString();
    }
    const char* word = words[r.below(wordCount)];
    if (*word) {
        out += ' ';
        out += word;
    }
}

void latinName(Random& r, std::string& out, bool disease) {
    out = r.pick(genusStarts);
    out += r.pick(genusMiddles);
    if (disease) {
        out += r.pick(diseaseLatinEnds);
        return;
    }
    out += r.pick(genusEnds);
    out += ' ';
    out += r.pick(epithets);
    if (r.chance(60))
        out += " L.";
}

sqlite3* rawHandle(QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3* const*>(v.data()))
        throw DatabaseError(QStringLiteral("Katalog SQLite bağlantısı açık değil"));
    return *static_cast<sqlite3* const*>(v.data());
}

class Insert {
public:
    Insert(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt_, nullptr) != SQLITE_OK)
            fail();
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // The buffers must live until run(): they are bound without copying.
    void text(int i, const std::string& s) {
        sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void text(int i, const QByteArray& s) {
        sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void blob(int i, const QByteArray& b) {
        sqlite3_bind_blob64(stmt_, i, b.data(), sqlite3_uint64(b.size()), SQLITE_STATIC);
    }
    void integer(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    void null(int i) { sqlite3_bind_null(stmt_, i); }
    qint64 run() {
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            fail();
        sqlite3_reset(stmt_);
        return sqlite3_last_insert_rowid(db_);
    }

private:
    [[noreturn]] void fail() {
        throw DatabaseError(
            QStringLiteral("Katalog yazılamadı: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Index maintenance on a million random name keys costs more than everything else together; building each
// index once, sorted, after the rows are in is several times faster. The definitions come from the file.
class IndexesDeferred {
public:
    IndexesDeferred(sqlite3* db, const QString& table) : db_(db) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND "
                           "sql IS NOT NULL",
                           -1, &s, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        QStringList names;
        while (sqlite3_step(s) == SQLITE_ROW) {
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            definitions_ << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        }
        sqlite3_finalize(s); // a schema change waits for every reader of sqlite_master
        for (const QString& index : names)
            exec(QStringLiteral("DROP INDEX \"%1\"").arg(index));
    }
    // Not in the destructor: a failure here must reach the caller, and an aborted fill is rolled back anyway.
    void restore() {
        for (const QString& sql : definitions_)
            exec(sql);
        definitions_.clear();
    }

private:
    void exec(const QString& sql) {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(
                QStringLiteral("Katalog yazılamadı: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }
    sqlite3* db_;
    QStringList definitions_;
};

// The texts the full-text index takes, in its field order; nullptr is a field left NULL.
QStringList texts(std::initializer_list<const std::string*> fields) {
    QStringList out;
    for (const std::string* f : fields)
        out << (f ? QString::fromUtf8(f->data(), qsizetype(f->size())) : QString());
    return out;
}

std::vector<QByteArray> picturePool() {
    // Drawing a million pictures would dominate the run; a pool of varied ones is enough for any trial.
    std::vector<QByteArray> pool;
    for (quint32 v = 0; v < 40; ++v)
        pool.push_back(DemoPictures::synthetic(v, QString()));
    return pool;
}
} // namespace

SyntheticCatalogue::Counts SyntheticCatalogue::fill(QSqlDatabase& db, const Options& o) {
    sqlite3* h = rawHandle(db);
    SqliteBackend backend(h);
    Counts counts;
    Random r(o.seed);
    std::string name, latin, local, part, m[5], note;

    if (o.plants > 0) {
        const std::vector<QByteArray> pool = o.pictures ? picturePool() : std::vector<QByteArray>();
        Insert plant(
            h, QStringLiteral("INSERT INTO Bitkiler (GenelAdi, LatinceAdi, YerelAdi, Bilesenleri, Faydalari, "
                              "Kullanilis, Ohastalik, ToplamaYeri, Resim, Notlar) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
        IndexesDeferred indexes(h, Schema::plants().searchTable());
        DerivedKeys keys(backend, Schema::plants());
        for (qint64 i = 0; i < o.plants; ++i) {
            turkishName(r, name, plantWords, std::size(plantWords));
            latinName(r, latin, false);
            local.clear();
            for (size_t k = 1 + r.below(3); k > 0; --k) {
                turkishName(r, part, plantWords, std::size(plantWords));
                local += local.empty() ? part : ", " + part;
            }
            // Drawn even when not written, so names stay the same with and without memos.
            memo(r, m[0], properties);
            memo(r, m[1], uses);
            memo(r, m[2], preparations);
            memo(r, m[3], complaints);
            memo(r, m[4], places);
            note = r.pick(notes);
            const size_t pictureIndex = r.below(40);

            plant.text(1, name);
            plant.text(2, latin);
            plant.text(3, local);
            for (int k = 0; k < 5; ++k)
                o.memos ? plant.text(4 + k, m[k]) : plant.null(4 + k);
            if (o.pictures) {
                plant.blob(9, pool[pictureIndex]);
                ++counts.pictures;
            } else {
                plant.null(9);
            }
            plant.text(10, note);
            const qint64 id = plant.run();
            keys.writeTexts(id, texts({&name, &latin, &local, o.memos ? &m[0] : nullptr,
                                       o.memos ? &m[1] : nullptr, o.memos ? &m[2] : nullptr,
                                       o.memos ? &m[3] : nullptr, o.memos ? &m[4] : nullptr, &note}));
            ++counts.plants;
        }
        indexes.restore();
    }

    if (o.diseases > 0) {
        Insert disease(
            h, QStringLiteral("INSERT INTO Hastalik (GenelAdi, LatinceAdi, Formuller, HSekli, Usekli, "
                              "Uyari) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
        IndexesDeferred indexes(h, Schema::diseases().searchTable());
        DerivedKeys keys(backend, Schema::diseases());
        for (qint64 i = 0; i < o.diseases; ++i) {
            turkishName(r, name, diseaseWords, std::size(diseaseWords));
            latinName(r, latin, true);
            memo(r, m[0], definitions);
            memo(r, m[1], herbs);
            memo(r, m[2], warnings);
            memo(r, m[3], diseaseNotes);
            disease.text(1, name);
            disease.text(2, latin);
            for (int k = 0; k < 4; ++k)
                o.memos ? disease.text(3 + k, m[k]) : disease.null(3 + k);
            const qint64 id = disease.run();
            keys.writeTexts(id, texts({&name, &latin, o.memos ? &m[0] : nullptr, o.memos ? &m[1] : nullptr,
                                       o.memos ? &m[2] : nullptr, o.memos ? &m[3] : nullptr}));
            ++counts.diseases;
        }
        indexes.restore();
    }
    return counts;
}
