/*
 * Opens a Jet 4 file through libmdb and hands out its user tables, columns, row counts and row
 * values. The constructor runs checkFile before libmdb sees the file, then keeps the libmdb
 * handle, the page count and the non-system catalogue entries in a Handle. The columns, rowCount
 * and readRows calls each find the catalogue entry and open a fresh table definition through
 * openTable. That step rejects a definition page outside the file. readRows then fetches rows
 * through libmdb and passes each one to a RowDecoder, which turns the named fields into QVariants.
 * It decodes text, dates and long values itself, and any value it cannot read whole ends in
 * DatabaseError through damaged.
 */
#include "JetReader.h"

#include "DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <vector>

// glib first: mdbtools.h includes it inside its extern "C" block, which breaks glib's C++ templates.
#include <glib.h>
#include <mdbtools.h>

namespace {
// Also the smallest size a non-empty long value may have in the row, since its header is copied
// from there.
constexpr int MemoHeaderSize = 12;    // MDB_MEMO_OVERHEAD: length word, page/row pointer, 4 spare bytes
constexpr int RowOffsetMask = 0x1fff; // the flag bits above it mark deleted and moved rows
// Keeps the low 30 bits of the header's first word as the byte length; for example 0x40000010
// gives 16.
constexpr quint32 LongValueLengthMask = 0x3fffffff;
// The version word follows the 20-byte signature, so checkFile reads 24 bytes to reach it.
constexpr int JetVersionOffset = 0x14;

QString shownName(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Every damage message funnels through here so the advice to repair or use a sound copy is worded
// once; never returns.
[[noreturn]] void damaged(const QString& path, const QString& what) {
    throw DatabaseError(
        QStringLiteral("%1 okunamadı: dosya eksik ya da bozuk (%2). Dosyanın sağlam bir kopyasıyla "
                       "ya da Access'te \"Veritabanını Sıkıştır ve Onar\" yaptıktan sonra yeniden "
                       "deneyin.")
            .arg(shownName(path), what));
}

// Any type not listed becomes Other; readRows still throws for such a column only when it is among
// the names asked for.
JetType typeOf(int mdbType) {
    switch (mdbType) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return JetType::Integer;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return JetType::Real;
    case MDB_BOOL:
        return JetType::Boolean;
    case MDB_TEXT:
        return JetType::Text;
    case MDB_MEMO:
        return JetType::Memo;
    case MDB_DATETIME:
        return JetType::DateTime;
    case MDB_OLE:
    case MDB_BINARY:
        return JetType::Binary;
    default:
        return JetType::Other;
    }
}

MdbColumn* columnAt(MdbTableDef* t, unsigned i) {
    return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
}

// Lets TablePtr free the table definition on every exit, including the many throws in readRows.
struct TableDefDeleter {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableDefDeleter>;
} // namespace

// Holds the libmdb state behind the pimpl; closing mdb in the destructor covers a constructor that
// throws after mdb_open.
struct JetReader::Handle {
    MdbHandle* mdb = nullptr;
    qint64 pageCount = 0;
    // Pointers into mdb's catalogue, so they are only usable while mdb stays open.
    std::vector<MdbCatalogEntry*> tables; // user tables

    ~Handle() {
        if (mdb)
            mdb_close(mdb);
    }

    // Linear, case-insensitive scan; with two names differing only in case, the first in catalogue
    // order wins.
    MdbCatalogEntry* entry(const QString& name) const {
        for (MdbCatalogEntry* e : tables)
            if (QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
                return e;
        return nullptr;
    }
};

// Runs without libmdb so that a wrong or foreign file gets a specific message instead of whatever
// libmdb would do with it.
void JetReader::checkFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw DatabaseError(
            QStringLiteral(
                "%1 bulunamadı. Eski programın DATA.tnv dosyasının yolunu doğru yazdığınızdan emin olun.")
                .arg(shownName(path)));
    if (!info.isFile())
        throw DatabaseError(QStringLiteral("%1 bir dosya değil. Eski programın DATA.tnv dosyasını verin.")
                                .arg(shownName(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("%1 okunamıyor: %2. Dosyanın okuma iznini denetleyin.")
                                .arg(shownName(path), f.errorString()));
    // A file shorter than 24 bytes yields a short head, which fails the Jet test below as "not a
    // Jet database".
    const QByteArray head = f.read(JetVersionOffset + 4);
    static const QByteArray jetMagic("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    static const QByteArray aceMagic("\x00\x01\x00\x00Standard ACE DB\x00", 20);
    // ACE is tested before Jet so that an ACCDB gets its own advice rather than the generic
    // refusal.
    if (head.startsWith(aceMagic))
        throw DatabaseError(
            QStringLiteral("%1 Access 2007 ya da sonrasının ACCDB biçiminde. Yalnızca eski programın "
                           "kullandığı Jet 4 (Access 2000) biçimi aktarılabilir; dosyayı Access'te "
                           "Access 2000 biçiminde kaydedip yeniden deneyin.")
                .arg(shownName(path)));
    if (!head.startsWith(jetMagic) || head.size() < JetVersionOffset + 4)
        throw DatabaseError(
            QStringLiteral("%1 bir Jet (Access) veritabanı değil. Eski programın klasöründeki "
                           "DATA.tnv dosyasını verin.")
                .arg(shownName(path)));
    const quint32 version = qFromLittleEndian<quint32>(head.constData() + JetVersionOffset);
    if (version == MDB_VER_JET3)
        throw DatabaseError(
            QStringLiteral("%1 Jet 3 (Access 97) biçiminde. Yalnızca eski programın kullandığı Jet 4 "
                           "(Access 2000) biçimi aktarılabilir; dosyayı Access'te Access 2000 "
                           "biçimine dönüştürüp yeniden deneyin.")
                .arg(shownName(path)));
    if (version != MDB_VER_JET4)
        throw DatabaseError(
            QStringLiteral("%1 tanınmayan bir Jet sürümünde (%2). Yalnızca Jet 4 (Access 2000) "
                           "biçimi aktarılabilir.")
                .arg(shownName(path))
                .arg(version));
    // A Jet file is whole pages; anything else was cut short in a copy or a transfer.
    if (info.size() < 2 * PageSize || info.size() % PageSize != 0)
        damaged(path, QStringLiteral("boyu %1 bayt, %2 baytlık sayfaların tam katı değil")
                          .arg(info.size())
                          .arg(PageSize));
}

// checkFile comes first, so pageCount and mdb_open only ever see a file with a Jet 4 header and
// whole pages.
JetReader::JetReader(const QString& path) : path_(path), h_(std::make_unique<Handle>()) {
    checkFile(path);
    h_->pageCount = QFileInfo(path).size() / PageSize;
    h_->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!h_->mdb)
        damaged(path, QStringLiteral("veritabanı açılamadı"));
    // Rechecks what libmdb itself concluded, so a disagreement with the header check counts as
    // damage.
    if (h_->mdb->f->jet_version != MDB_VER_JET4 || h_->mdb->fmt->pg_size != PageSize)
        damaged(path, QStringLiteral("sayfa biçimi tanınmadı"));
    if (!mdb_read_catalog(h_->mdb, MDB_TABLE))
        damaged(path, QStringLiteral("tablo listesi okunamadı"));
    // Only user tables are kept, in catalogue order, which is the order tableNames reports.
    for (unsigned i = 0; i < h_->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h_->mdb->catalog, i));
        if (e->object_type == MDB_TABLE && !mdb_is_system_table(e))
            h_->tables.push_back(e);
    }
}

JetReader::~JetReader() = default;

QStringList JetReader::tableNames() const {
    QStringList out;
    for (MdbCatalogEntry* e : h_->tables)
        out << QString::fromUtf8(e->object_name);
    return out;
}

QString JetReader::findTable(const QString& name) const {
    MdbCatalogEntry* e = h_->entry(name);
    return e ? QString::fromUtf8(e->object_name) : QString();
}

namespace {
// Shared by columns, rowCount and readRows; each call reads the definition again and frees it with
// TablePtr.
TablePtr openTable(const QString& path, MdbCatalogEntry* e, qint64 pageCount) {
    const QString name = QString::fromUtf8(e->object_name);
    // libmdb follows the page number blindly; past the end it would read stale buffers.
    if (e->table_pg == 0 || static_cast<qint64>(e->table_pg) >= pageCount)
        damaged(path, QStringLiteral("%1 tablosunun tanımı dosyanın dışını gösteriyor").arg(name));
    TablePtr t(mdb_read_table(e));
    if (!t)
        damaged(path, QStringLiteral("%1 tablosunun tanımı okunamadı").arg(name));
    // A column count of zero or a column array whose length disagrees with num_cols would make
    // columnAt index out of range, so both count as damage.
    if (!mdb_read_columns(t.get()) || t->num_cols == 0 || !t->columns || t->columns->len != t->num_cols)
        damaged(path, QStringLiteral("%1 tablosunun alanları okunamadı").arg(name));
    return t;
}
} // namespace

QList<JetColumn> JetReader::columns(const QString& table) const {
    MdbCatalogEntry* e = h_->entry(table);
    if (!e)
        throw DatabaseError(QStringLiteral("%1 dosyasında %2 tablosu yok.").arg(shownName(path_), table));
    TablePtr t = openTable(path_, e, h_->pageCount);
    QList<JetColumn> out;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const MdbColumn* c = columnAt(t.get(), i);
        JetColumn jc{QString::fromUtf8(c->name), typeOf(c->col_type), 0};
        if (jc.type == JetType::Text)
            jc.maxChars = c->col_size / 2; // Jet 4 sizes text in bytes of UTF-16
        out << jc;
    }
    return out;
}

// Opens the table definition on every call; the number comes from the definition, not from
// counting rows.
qint64 JetReader::rowCount(const QString& table) const {
    MdbCatalogEntry* e = h_->entry(table);
    if (!e)
        throw DatabaseError(QStringLiteral("%1 dosyasında %2 tablosu yok.").arg(shownName(path_), table));
    return openTable(path_, e, h_->pageCount)->num_rows;
}

QString JetReader::decodeText(const char* data, qsizetype size) {
    const auto* d = reinterpret_cast<const uchar*>(data);
    std::u16string units;
    // Compressed form: after FF FE 41 42 00 E7 00, the bytes 41 42 give "AB", the zero switches to
    // 2-byte mode, and E7 00 gives U+00E7.
    if (size >= 2 && d[0] == 0xff && d[1] == 0xfe) {
        // size is an upper bound on the units, since each byte yields at most one.
        units.reserve(size);
        bool oneByte = true;
        for (qsizetype i = 2; i < size;) {
            if (d[i] == 0) { // switches between 1-byte and 2-byte runs
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                units.push_back(d[i++]);
            } else if (i + 1 < size) {
                units.push_back(static_cast<char16_t>(d[i] | (d[i + 1] << 8)));
                i += 2;
            } else {
                break; // a lone trailing byte carries no character
            }
        }
    } else {
        // Plain UTF-16LE; with an odd size the last byte is dropped, for example 41 00 42 gives
        // "A".
        units.resize(size / 2);
        for (qsizetype i = 0; i < size / 2; ++i)
            units[i] = static_cast<char16_t>(d[2 * i] | (d[2 * i + 1] << 8));
    }
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

QDateTime JetReader::decodeDate(double value) {
    // Jet keeps dates from year 100 to 9999; anything outside is not a date it wrote.
    if (!std::isfinite(value) || value < -657435.0 || value >= 2958466.0)
        return {};
    // For -1.25, days is -1 and the fraction 0.25 gives 21600 seconds, so the result is 1899-12-29
    // 06:00.
    qint64 days = static_cast<qint64>(value); // toward zero: the whole part is the day on either side
    qint64 secs = std::llround(std::fabs(value - static_cast<double>(days)) * 86400.0);
    // For 1.9999999 the seconds round to 86400, so the result moves to day 2 at 00:00, which is
    // 1900-01-01.
    if (secs >= 86400) { // rounded up to midnight: the next day
        secs -= 86400;
        ++days;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(secs)), Qt::UTC);
}

namespace {
// Reads one row's values. Lives for one readRows call.
class RowDecoder {
public:
    // path_ is kept by reference, so the decoder must not outlive the JetReader whose path it was
    // given.
    RowDecoder(const QString& path, MdbHandle* mdb, MdbTableDef* t)
        : path_(path), mdb_(mdb), t_(t), fields_(t->num_cols),
          // mdb_ole_read copies up to a page per call (a whole inline value at most chunk size).
          chunk_(std::max<size_t>(mdb->bind_size, 2 * JetReader::PageSize)) {}

    // Cracks the row fetched last; false when libmdb cannot make sense of it.
    bool crack() {
        // mdb_fetch_row has already advanced cur_row past the fetched row, so that row's index is
        // cur_row - 1; zero means nothing was fetched yet.
        int start = 0;
        size_t size = 0;
        if (t_->cur_row == 0 || mdb_find_row(mdb_, static_cast<int>(t_->cur_row) - 1, &start, &size) != 0)
            return false;
        // For example, an offset word of 0x4123 becomes 0x0123.
        start &= RowOffsetMask;
        return mdb_crack_row(t_, start, size, fields_.data()) >= 0;
    }

    // Must follow a successful crack for the same row, since it reads the fields crack filled.
    QVariant value(unsigned i, const QString& rowLabel) {
        const MdbField& f = fields_[i];
        MdbColumn* col = columnAt(t_, i);
        // The null bitmap is the only truth: an empty text and a NULL both have no bytes.
        if (col->col_type == MDB_BOOL)
            return QVariant(!f.is_null);
        if (f.is_null)
            return {};
        const auto* v = static_cast<const char*>(f.value);
        // bad never returns, so after need the value is known to have at least that many bytes.
        auto need = [&](int bytes) {
            if (!v || f.siz < bytes)
                bad(col, rowLabel);
        };
        switch (col->col_type) {
        case MDB_BYTE:
            need(1);
            return QVariant(static_cast<qint64>(static_cast<uchar>(v[0])));
        case MDB_INT:
            need(2);
            return QVariant(static_cast<qint64>(qFromLittleEndian<qint16>(v)));
        case MDB_LONGINT:
            need(4);
            return QVariant(static_cast<qint64>(qFromLittleEndian<qint32>(v)));
        case MDB_FLOAT:
            need(4);
            return QVariant(static_cast<double>(qFromLittleEndian<float>(v)));
        case MDB_DOUBLE:
            need(8);
            return QVariant(qFromLittleEndian<double>(v));
        case MDB_DATETIME: {
            need(8);
            // An out-of-range date comes back invalid and is reported as damage instead of being
            // stored.
            const QDateTime dt = JetReader::decodeDate(qFromLittleEndian<double>(v));
            if (!dt.isValid())
                bad(col, rowLabel);
            return QVariant(dt);
        }
        case MDB_TEXT:
            // A text with no bytes becomes an empty non-null string, distinct from the invalid
            // QVariant used for NULL.
            return QVariant(f.siz > 0 ? JetReader::decodeText(v, f.siz) : QString(QLatin1String("")));
        case MDB_BINARY:
            return QVariant(f.siz > 0 ? QByteArray(v, f.siz) : QByteArray(""));
        case MDB_MEMO: {
            const QByteArray raw = longValue(col, f, rowLabel);
            return QVariant(raw.isEmpty() ? QString(QLatin1String(""))
                                          : JetReader::decodeText(raw.constData(), raw.size()));
        }
        case MDB_OLE:
            return QVariant(longValue(col, f, rowLabel));
        default:
            throw DatabaseError(
                QStringLiteral("%1: %2 tablosunun %3 alanının türü (%4) aktarılamıyor.")
                    .arg(shownName(path_), QString::fromUtf8(t_->name), QString::fromUtf8(col->name))
                    .arg(col->col_type));
        }
    }

private:
    [[noreturn]] void bad(const MdbColumn* col, const QString& rowLabel) const {
        damaged(path_, QStringLiteral("%1 tablosunda %2 kaydın %3 alanı okunamadı")
                           .arg(QString::fromUtf8(t_->name), rowLabel, QString::fromUtf8(col->name)));
    }

    // A memo or OLE value, whole: inline in the row or in a chain of long-value pages. Read once, and
    // checked against the length the row records, so a broken chain is an error rather than a cut value.
    QByteArray longValue(MdbColumn* col, const MdbField& f, const QString& rowLabel) {
        // The field is zero-length and not marked NULL.
        if (f.siz == 0)
            return QByteArray(""); // stored as nothing at all: empty, not NULL
        if (f.siz < MemoHeaderSize || !f.value)
            bad(col, rowLabel);
        char header[MemoHeaderSize];
        // The header is copied because libmdb takes it as a writable buffer across the chained
        // reads.
        memcpy(header, f.value, MemoHeaderSize);
        const quint32 length = qFromLittleEndian<quint32>(header) & LongValueLengthMask;
        if (length == 0)
            return QByteArray("");
        QByteArray out;
        out.reserve(length);
        // The buffer only grows and is reused for every long value of the walk.
        if (static_cast<size_t>(buffer_.size()) < chunk_)
            buffer_.resize(static_cast<qsizetype>(chunk_));
        // mdb_ole_read takes the value's place in the row from the column; point it at this row's value.
        col->cur_value_start = f.start;
        col->cur_value_len = f.siz;
        col->bind_ptr = buffer_.data();
        // Each successful read fills at most chunk_ bytes, so n outside 1 to chunk_ ends the loop
        // and the length check below decides.
        size_t n = mdb_ole_read(mdb_, col, header, chunk_);
        while (n > 0 && n <= chunk_) {
            out.append(buffer_.constData(), static_cast<qsizetype>(n));
            if (static_cast<quint32>(out.size()) >= length)
                break; // done, or a looping chain: the length check below tells
            n = mdb_ole_read_next(mdb_, col, header);
        }
        // Cleared so that later row fetches do not write into this buffer; readRows relies on
        // every bind_ptr being null.
        col->bind_ptr = nullptr;
        // A chain that ends early or runs past the length is damage; a silently cut memo or
        // picture is never returned.
        if (static_cast<quint32>(out.size()) != length)
            bad(col, rowLabel);
        return out;
    }

    const QString& path_;
    MdbHandle* mdb_;
    MdbTableDef* t_;
    std::vector<MdbField> fields_;
    size_t chunk_;
    QByteArray buffer_;
};
} // namespace

// The table definition lives in t for the whole walk and is freed on any throw, including one from
// onRow.
void JetReader::readRows(const QString& table, const QStringList& columnNames,
                         const std::function<void(const QVariantList&)>& onRow) const {
    MdbCatalogEntry* e = h_->entry(table);
    if (!e)
        throw DatabaseError(QStringLiteral("%1 dosyasında %2 tablosu yok.").arg(shownName(path_), table));
    TablePtr t = openTable(path_, e, h_->pageCount);
    const QString tableName = QString::fromUtf8(t->name);

    std::vector<unsigned> wanted;
    int idIndex = -1;
    // No break: if several columns match "Id", the last one is used for the row labels.
    for (unsigned i = 0; i < t->num_cols; ++i)
        if (QString::fromUtf8(columnAt(t.get(), i)->name).compare(QLatin1String("Id"), Qt::CaseInsensitive) ==
            0)
            idIndex = static_cast<int>(i);
    // Names map to column indexes once, before any row is read; asking for the same name twice
    // returns that value twice.
    for (const QString& name : columnNames) {
        unsigned found = t->num_cols;
        for (unsigned i = 0; i < t->num_cols && found == t->num_cols; ++i)
            if (QString::fromUtf8(columnAt(t.get(), i)->name).compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        if (found == t->num_cols)
            throw DatabaseError(QStringLiteral("%1 dosyasının %2 tablosunda %3 alanı yok.")
                                    .arg(shownName(path_), tableName, name));
        wanted.push_back(found);
    }
    // Long values are read by hand below; libmdb must not convert (and cut) them while fetching.
    for (unsigned i = 0; i < t->num_cols; ++i) {
        columnAt(t.get(), i)->bind_ptr = nullptr;
        columnAt(t.get(), i)->len_ptr = nullptr;
    }

    // Built after the bind pointers are cleared, since it reads values by hand from the cracked
    // fields.
    RowDecoder decoder(path_, h_->mdb, t.get());
    // Starts the walk from the first data page even if the definition was used before.
    mdb_rewind_table(t.get());
    qint64 count = 0;
    while (mdb_fetch_row(t.get())) {
        ++count;
        if (!decoder.crack())
            damaged(path_, QStringLiteral("%1 tablosunun %2. satırı çözülemedi").arg(tableName).arg(count));
        QString rowLabel = QStringLiteral("%1. sıradaki").arg(count);
        // The label names the row by its Id when that reads, otherwise by its position; a broken
        // Id itself is still reported by position.
        if (idIndex >= 0) {
            const QVariant id = decoder.value(static_cast<unsigned>(idIndex), rowLabel);
            if (id.isValid())
                rowLabel = QStringLiteral("Id'si %1 olan").arg(id.toLongLong());
        }
        // Values follow the order of columnNames, not the table's column order.
        QVariantList values;
        values.reserve(static_cast<qsizetype>(wanted.size()));
        for (unsigned i : wanted)
            values << decoder.value(i, rowLabel);
        onRow(values);
    }
    // libmdb ends a table early and silently when a data page cannot be read.
    if (count != static_cast<qint64>(t->num_rows))
        damaged(path_, QStringLiteral("%1 tablosunda %2 kayıt olmalıyken %3 kayıt okunabildi")
                           .arg(tableName)
                           .arg(t->num_rows)
                           .arg(count));
}
