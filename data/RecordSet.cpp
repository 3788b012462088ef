#include "RecordSet.h"

#include "CatalogueFiles.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "SqliteStatement.h"
#include "TurkishText.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>

namespace {
constexpr int PageSize = 64;
constexpr size_t MaxPages = 64;

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

struct ParsedQuery {
    const TableDef* table = nullptr;
    QString likeField; // empty: the whole table
};

// The query texts the windows set: the whole table, or a prefix search on one name field with the
// typed text as a bound parameter.
bool parseQuery(const QString& text, ParsedQuery& out, QString& error) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+(\w+)\s*)"
                       R"((?:where\s+(\w+)\s+like\s+(?:\?|:\w+)\s*\|\|\s*'%'\s*)?)"
                       R"((?:order\s+by\s+id\s*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch()) {
        error = QStringLiteral("Sorgu metni anlaşılamadı: %1").arg(text.simplified());
        return false;
    }
    out.table = Schema::table(m.captured(1));
    if (!out.table) {
        error = QStringLiteral("Bilinmeyen tablo: %1").arg(m.captured(1));
        return false;
    }
    out.likeField.clear();
    if (m.capturedLength(2) > 0) {
        const QString f = m.captured(2);
        const auto it =
            std::find_if(out.table->searchFields.begin(), out.table->searchFields.end(),
                         [&](const QString& s) { return s.compare(f, Qt::CaseInsensitive) == 0; });
        if (it == out.table->searchFields.end()) {
            error = QStringLiteral("%1 alanında arama yapılamaz").arg(f);
            return false;
        }
        out.likeField = *it;
    }
    return true;
}
} // namespace

// Kept from open to open: every search keystroke sets the same query text with a new parameter, so the
// text is parsed and the statements are prepared once (per connection handle and table), not per key.
struct RecordSet::Query {
    bool parsedOnce = false;
    QString text; // the text parsed last
    bool understood = false;
    QString error;
    ParsedQuery parsed;

    sqlite3* db = nullptr;                         // the handle the statements below belong to
    const TableDef* checked = nullptr;             // their table, whose fields were found in the file
    SqliteStatement readRow;                       // all declared fields of one record, by Id
    SqliteStatement allKeys;                       // the whole table's keys, by Id
    std::map<QString, SqliteStatement> prefixKeys; // by search field: a range on its folded key

    bool parse(const QString& t) {
        if (!parsedOnce || t != text) {
            parsedOnce = true;
            text = t;
            error.clear();
            understood = parseQuery(t, parsed, error);
        }
        return understood;
    }
};

RecordSet::RecordSet(Connection& connection, QString name)
    : connection_(connection), name_(std::move(name)) {}

RecordSet::~RecordSet() = default;

void RecordSet::fail(const QString& text) const {
    throw DatabaseError(name_ + QStringLiteral(": ") + text);
}

void RecordSet::checkActive() const {
    if (state_ == DataSetState::Closed)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

QStringList RecordSet::fieldNames() const {
    QStringList names;
    if (table_)
        for (const auto& f : table_->fields)
            names << f.name;
    return names;
}

static int fieldIndex(const TableDef* t, const QString& field) {
    if (!t)
        return -1;
    for (int i = 0; i < t->fields.size(); ++i)
        if (t->fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef& RecordSet::fieldDef(const QString& field) const {
    const int i = fieldIndex(table_, field);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(field));
    return table_->fields[i];
}

// ---- query text, open, close -------------------------------------------------------------------------

void RecordSet::setSql(const QString& text, const QVariantList& params) {
    close();
    sql_ = text;
    params_ = params;
    if (!query_)
        query_ = std::make_unique<Query>();
    if (query_->parse(text))
        table_ = query_->parsed.table;
}

void RecordSet::open() {
    if (active())
        return;
    if (sql_.trimmed().isEmpty())
        fail(QStringLiteral("Missing SQL property"));
    if (!query_)
        query_ = std::make_unique<Query>();
    Query& q = *query_;
    if (!q.parse(sql_))
        fail(q.error);
    connection_.open();
    table_ = q.parsed.table;
    sqlite3* db = connection_.handle();
    if (q.db != db || q.checked != table_)
        prepare(db);
    fetchKeys();

    state_ = DataSetState::Browse;
    modified_ = false;
    bof_ = true;
    eof_ = keys_.empty();
    setCurrent(keys_.empty() ? -1 : 0);
    notify(&RecordSetObserver::resultChanged);
    notify(&RecordSetObserver::stateChanged);
    if (!keys_.empty())
        afterScroll.fire();
}

void RecordSet::prepare(sqlite3* db) {
    Query& q = *query_;
    q.db = nullptr;
    q.checked = nullptr;
    q.readRow = SqliteStatement();
    q.allKeys = SqliteStatement();
    q.prefixKeys.clear();

    // A table or declared field missing from the file makes the open fail, with a message that names it.
    SqliteStatement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table_->name)));
    QStringList present;
    while (info.step())
        present << info.column(1, true).toString();
    if (present.isEmpty())
        throw DatabaseError(QStringLiteral("Veritabanında %1 tablosu yok. DATA.tnv bir Kelvora kataloğu "
                                           "olmayabilir")
                                .arg(table_->name));
    for (const auto& f : table_->fields)
        if (!present.contains(f.name, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("%1 tablosunda %2 alanı yok").arg(table_->name, f.name));

    QStringList cols;
    for (const auto& f : table_->fields)
        cols << quoted(f.name);
    q.readRow = SqliteStatement(db, QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                                        .arg(cols.join(QLatin1Char(',')), quoted(table_->name)));
    q.db = db;
    q.checked = table_;
}

void RecordSet::fetchKeys() {
    keys_.clear();
    invalidateRows();
    Query& q = *query_;
    const ParsedQuery& p = q.parsed;
    SqliteStatement* s = &q.allKeys;
    if (p.likeField.isEmpty()) {
        if (!s->isValid())
            *s = SqliteStatement(q.db,
                                 QStringLiteral("SELECT Id FROM %1 ORDER BY Id").arg(quoted(p.table->name)));
        s->reset();
    } else {
        // Prefix search as a range on the folded key's index: one index lookup, whatever the table's size.
        auto it = q.prefixKeys.find(p.likeField);
        if (it == q.prefixKeys.end())
            it = q.prefixKeys
                     .emplace(
                         p.likeField,
                         SqliteStatement(q.db, QStringLiteral("SELECT Id FROM %1 WHERE %2 >= ?1 AND %2 < ?2 "
                                                              "ORDER BY %2, Id")
                                                   .arg(quoted(p.table->searchTable()), quoted(p.likeField))))
                     .first;
        s = &it->second;
        s->reset();
        const QString prefix = TurkishText::fold(params_.value(0).toString());
        s->bindText(1, prefix);
        s->bindText(2, TurkishText::prefixUpperBound(prefix));
    }
    while (s->step())
        keys_.push_back(s->columnInt(0));
}

void RecordSet::close() {
    if (state_ == DataSetState::Closed)
        return;
    state_ = DataSetState::Closed;
    keys_.clear();
    keys_.shrink_to_fit();
    invalidateRows();
    current_ = -1;
    bof_ = eof_ = true;
    buffer_.clear();
    original_.clear();
    modified_ = false;
    notify(&RecordSetObserver::resultChanged);
    notify(&RecordSetObserver::stateChanged);
    notify(&RecordSetObserver::recordChanged);
}

// ---- current record ----------------------------------------------------------------------------------

void RecordSet::setCurrent(int index) {
    current_ = index;
    loadCurrent();
    notify(&RecordSetObserver::recordChanged);
}

void RecordSet::loadCurrent() {
    buffer_.clear();
    if (current_ < 0 || current_ >= static_cast<int>(keys_.size()) || !table_) {
        original_.clear();
        return;
    }
    SqliteStatement& s = query_->readRow;
    s.reset();
    s.bindInt(1, keys_[current_]);
    if (s.step()) {
        for (int i = 0; i < table_->fields.size(); ++i) {
            const FieldType t = table_->fields[i].type;
            buffer_ << s.column(i, t == FieldType::Text || t == FieldType::Memo || t == FieldType::DateTime);
        }
    } else {
        // Deleted by another instance since the open: show it empty rather than fail the move.
        for (int i = 0; i < table_->fields.size(); ++i)
            buffer_ << QVariant();
    }
    s.reset();
    original_ = buffer_;
}

QVariant RecordSet::value(const QString& field) const {
    const int i = fieldIndex(table_, field);
    if (i < 0 || i >= buffer_.size())
        return {};
    return buffer_[i];
}

QString RecordSet::asString(const QString& field) const {
    const QVariant v = value(field);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QByteArray RecordSet::asBytes(const QString& field) const {
    const QVariant v = value(field);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

void RecordSet::setValue(const QString& field, const QVariant& value) {
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    const FieldDef& f = fieldDef(field);
    if (f.type == FieldType::AutoInc)
        fail(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    QVariant v = value;
    if (v.isValid() && f.type != FieldType::Blob && v.typeId() != QMetaType::QString)
        v = QVariant(v.toString());
    if (f.type == FieldType::Text && v.isValid() && v.toString().size() > f.size)
        throw DatabaseError(QStringLiteral("%1 alanı en çok %2 karakter alabilir; yazılan metin %3 karakter. "
                                           "Metni kısaltıp yeniden deneyin")
                                .arg(f.name)
                                .arg(f.size)
                                .arg(v.toString().size()));
    buffer_[fieldIndex(table_, f.name)] = v;
    modified_ = true;
    notifyField(f.name);
}

void RecordSet::loadFromFile(const QString& field, const QString& path) {
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    CatalogueFiles::refuseInUse(path, QStringLiteral("resim olarak"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Cannot open file %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DatabaseError(QStringLiteral("Cannot open file %1").arg(path));
    setValue(field, QVariant(bytes.isNull() ? QByteArray("", 0) : bytes));
}

void RecordSet::clearField(const QString& field) {
    setValue(field, QVariant());
}

// ---- numbering ---------------------------------------------------------------------------------------

int RecordSet::recNo() const {
    checkActive();
    if (state_ == DataSetState::Insert || keys_.empty())
        return -1;
    return current_ + 1;
}

int RecordSet::recordCount() const {
    checkActive();
    return static_cast<int>(keys_.size());
}

int RecordSet::displayRowCount() const {
    if (!active())
        return 0;
    return static_cast<int>(keys_.size()) + (state_ == DataSetState::Insert ? 1 : 0);
}

// ---- editing -----------------------------------------------------------------------------------------

void RecordSet::append() {
    checkActive();
    resolvePending();
    state_ = DataSetState::Insert;
    insertReturn_ = current_;
    buffer_.clear();
    for (int i = 0; i < table_->fields.size(); ++i)
        buffer_ << QVariant();
    modified_ = false;
    bof_ = false;
    eof_ = true;
    notify(&RecordSetObserver::resultChanged);
    notify(&RecordSetObserver::stateChanged);
    notify(&RecordSetObserver::recordChanged);
    afterInsert.fire();
    afterScroll.fire();
}

void RecordSet::edit() {
    checkActive();
    if (isEditing())
        return;
    if (keys_.empty()) {
        append();
        return;
    }
    state_ = DataSetState::Edit;
    original_ = buffer_;
    modified_ = false;
    notify(&RecordSetObserver::stateChanged);
    afterEdit.fire();
}

void RecordSet::writeRecord() {
    sqlite3* db = connection_.handle();
    QStringList cols, marks, sets;
    QVariantList values;
    for (int i = 0; i < table_->fields.size(); ++i) {
        const FieldDef& f = table_->fields[i];
        if (f.type == FieldType::AutoInc)
            continue;
        if (f.type == FieldType::Text && buffer_[i].isValid() && buffer_[i].toString().size() > f.size)
            throw DatabaseError(QStringLiteral("%1 alanı en çok %2 karakter alabilir. Metni kısaltıp yeniden "
                                               "deneyin")
                                    .arg(f.name)
                                    .arg(f.size));
        cols << quoted(f.name);
        marks << QStringLiteral("?");
        sets << quoted(f.name) + QStringLiteral(" = ?");
        values << buffer_[i];
    }
    const bool inserting = state_ == DataSetState::Insert;
    endReadBatch();
    connection_.ensureLogFilesOnDisk();
    SqliteStatement::exec(db, "BEGIN IMMEDIATE");
    qint64 id = 0;
    try {
        SqliteStatement s(db, inserting ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(quoted(table_->name), cols.join(QLatin1Char(',')),
                                                   marks.join(QLatin1Char(',')))
                                        : QStringLiteral("UPDATE %1 SET %2 WHERE Id = ?")
                                              .arg(quoted(table_->name), sets.join(QLatin1Char(','))));
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values[i]);
        if (!inserting) {
            id = keys_[current_];
            s.bindInt(static_cast<int>(values.size()) + 1, id);
        }
        s.run();
        if (inserting) {
            id = sqlite3_last_insert_rowid(db);
        } else if (sqlite3_changes(db) == 0) {
            throw DatabaseError(
                QStringLiteral("Kayıt bulunamadı; başka bir pencere ya da program silmiş olabilir. "
                               "Değişikliği iptal edip listeyi yeniden açın"));
        }
        if (!table_->searchFields.isEmpty()) {
            QStringList keyCols{QStringLiteral("Id")}, keyMarks{QStringLiteral("?")};
            for (const auto& f : table_->searchFields) {
                keyCols << quoted(f);
                keyMarks << QStringLiteral("?");
            }
            SqliteStatement k(db, QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                                      .arg(quoted(table_->searchTable()), keyCols.join(QLatin1Char(',')),
                                           keyMarks.join(QLatin1Char(','))));
            k.bindInt(1, id);
            for (int i = 0; i < table_->searchFields.size(); ++i)
                k.bindText(i + 2, TurkishText::fold(value(table_->searchFields[i]).toString()));
            k.run();
        }
        if (FullTextIndex::covers(*table_)) {
            QStringList texts;
            for (const QString& f : FullTextIndex::textFields(*table_))
                texts << value(f).toString();
            FullTextIndex::write(db, *table_, id, texts);
        }
        SqliteStatement::exec(db, "COMMIT");
    } catch (...) {
        try {
            SqliteStatement::exec(db, "ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    if (inserting) {
        keys_.push_back(id);
        current_ = static_cast<int>(keys_.size()) - 1;
    }
    buffer_[0] = QVariant(static_cast<qlonglong>(id));
}

void RecordSet::post() {
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    notify(&RecordSetObserver::updateRecord);
    beforePost.fire();
    const bool inserting = state_ == DataSetState::Insert;
    writeRecord();
    state_ = DataSetState::Browse;
    modified_ = false;
    original_ = buffer_;
    if (inserting) {
        eof_ = false;
        pages_.erase(current_ / PageSize); // the saved row joins the last page, which was read without it
        notify(&RecordSetObserver::resultChanged);
    } else {
        pages_.erase(current_ / PageSize);
    }
    notify(&RecordSetObserver::stateChanged);
    notify(&RecordSetObserver::recordChanged);
    afterPost.fire();
}

void RecordSet::cancel() {
    if (!isEditing())
        return;
    if (state_ == DataSetState::Insert) {
        state_ = DataSetState::Browse;
        modified_ = false;
        // The cursor comes back on the last record of the result.
        current_ = keys_.empty() ? -1 : static_cast<int>(keys_.size()) - 1;
        bof_ = keys_.empty();
        eof_ = keys_.empty();
        loadCurrent();
        notify(&RecordSetObserver::resultChanged);
        notify(&RecordSetObserver::stateChanged);
        notify(&RecordSetObserver::recordChanged);
        afterCancel.fire();
        afterScroll.fire();
        return;
    }
    state_ = DataSetState::Browse;
    buffer_ = original_;
    modified_ = false;
    notify(&RecordSetObserver::stateChanged);
    notify(&RecordSetObserver::recordChanged);
    afterCancel.fire();
}

void RecordSet::deleteRecord() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (keys_.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    sqlite3* db = connection_.handle();
    endReadBatch();
    connection_.ensureLogFilesOnDisk();
    SqliteStatement s(db, QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(quoted(table_->name)));
    s.bindInt(1, keys_[current_]);
    s.run();
    // A pending edit of the deleted record goes with it.
    state_ = DataSetState::Browse;
    modified_ = false;
    keys_.erase(keys_.begin() + current_);
    invalidateRows();
    if (current_ >= static_cast<int>(keys_.size()))
        current_ = static_cast<int>(keys_.size()) - 1;
    if (keys_.empty())
        bof_ = eof_ = true;
    loadCurrent();
    notify(&RecordSetObserver::resultChanged);
    notify(&RecordSetObserver::stateChanged);
    notify(&RecordSetObserver::recordChanged);
    afterDelete.fire();
    afterScroll.fire();
}

void RecordSet::resolvePending() {
    if (!isEditing())
        return;
    notify(&RecordSetObserver::updateRecord);
    if (modified_)
        post();
    else
        cancel();
}

RecordSet::ReadBatch::ReadBatch(RecordSet& rs) : connection_(rs.connection_) {
    sqlite3* db = connection_.handle();
    if (db && !connection_.readBatchOpen && sqlite3_get_autocommit(db) &&
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
        connection_.readBatchOpen = true;
        owner_ = true;
    }
}

RecordSet::ReadBatch::~ReadBatch() {
    if (owner_)
        endReadBatchOn(connection_);
}

// A write ends the read snapshot first: the snapshot holds no changes, and a write started from a snapshot
// older than another writer's commit would be refused.
void RecordSet::endReadBatch() {
    endReadBatchOn(connection_);
}

void RecordSet::endReadBatchOn(Connection& connection) {
    if (!connection.readBatchOpen)
        return;
    connection.readBatchOpen = false;
    sqlite3* db = connection.handle();
    if (!db || sqlite3_get_autocommit(db))
        return;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- moves -------------------------------------------------------------------------------------------

void RecordSet::first() {
    checkActive();
    resolvePending();
    bof_ = true;
    eof_ = keys_.empty();
    setCurrent(keys_.empty() ? -1 : 0);
    afterScroll.fire();
}

void RecordSet::last() {
    checkActive();
    resolvePending();
    eof_ = true;
    bof_ = keys_.empty();
    setCurrent(static_cast<int>(keys_.size()) - 1);
    afterScroll.fire();
}

void RecordSet::next() {
    checkActive();
    resolvePending();
    if (eof_)
        return;
    bof_ = false;
    if (current_ + 1 < static_cast<int>(keys_.size()))
        setCurrent(current_ + 1);
    else
        eof_ = true; // the end mark is set without a move, and this one time still reports a scroll
    afterScroll.fire();
}

void RecordSet::prior() {
    checkActive();
    resolvePending();
    if (bof_)
        return;
    eof_ = false;
    if (current_ > 0)
        setCurrent(current_ - 1);
    else
        bof_ = true;
    afterScroll.fire();
}

bool RecordSet::locate(const QString& field, const QVariant& value) {
    checkActive();
    resolvePending();
    const FieldDef& f = fieldDef(field);
    if (!value.isValid())
        return false;
    SqliteStatement s(connection_.handle(), QStringLiteral("SELECT Id FROM %1 WHERE %2 = ? ORDER BY Id")
                                                .arg(quoted(table_->name), quoted(f.name)));
    s.bind(1, value);
    std::unordered_set<qint64> ids;
    while (s.step())
        ids.insert(s.columnInt(0));
    if (ids.empty())
        return false;
    const auto it = std::find_if(keys_.begin(), keys_.end(), [&](qint64 k) { return ids.count(k) != 0; });
    if (it == keys_.end())
        return false;
    bof_ = eof_ = false;
    setCurrent(static_cast<int>(it - keys_.begin()));
    afterScroll.fire();
    return true;
}

void RecordSet::moveTo(int recNo) {
    checkActive();
    if (state_ == DataSetState::Browse && recNo == current_ + 1)
        return;
    resolvePending();
    if (recNo < 1 || recNo > static_cast<int>(keys_.size()))
        return;
    bof_ = eof_ = false;
    setCurrent(recNo - 1);
    afterScroll.fire();
}

// ---- grid rows ---------------------------------------------------------------------------------------

QVariant RecordSet::rowValue(int row, const QString& field) {
    if (!active() || !table_)
        return {};
    const int count = static_cast<int>(keys_.size());
    if (row == current_ && state_ != DataSetState::Insert)
        return value(field);
    if (state_ == DataSetState::Insert && row == count)
        return value(field);
    if (row < 0 || row >= count)
        return {};
    const int col = fieldIndex(table_, field);
    if (col < 0 || table_->fields[col].isLarge())
        return {};
    const int page = row / PageSize;
    auto it = pages_.find(page);
    if (it == pages_.end() && connection_.waitingForLock())
        return {}; // a repaint during a wait for the lock: the connection must not be used
    if (it == pages_.end()) {
        if (pages_.size() >= MaxPages)
            pages_.clear();
        const int begin = page * PageSize;
        const int end = std::min(count, begin + PageSize);
        QStringList cols, marks;
        for (const auto& f : table_->fields)
            cols << (f.isLarge() ? QStringLiteral("NULL") : quoted(f.name));
        for (int i = begin; i < end; ++i)
            marks << QStringLiteral("?");
        SqliteStatement s(connection_.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE Id IN (%3)")
                                                    .arg(cols.join(QLatin1Char(',')), quoted(table_->name),
                                                         marks.join(QLatin1Char(','))));
        for (int i = begin; i < end; ++i)
            s.bindInt(i - begin + 1, keys_[i]);
        std::unordered_map<qint64, QVariantList> byId;
        while (s.step()) {
            QVariantList r;
            for (int i = 0; i < table_->fields.size(); ++i) {
                const FieldType t = table_->fields[i].type;
                r << s.column(i, t == FieldType::Text || t == FieldType::Memo || t == FieldType::DateTime);
            }
            byId.emplace(s.columnInt(0), std::move(r));
        }
        std::vector<QVariantList> rows;
        rows.reserve(end - begin);
        for (int i = begin; i < end; ++i) {
            auto f = byId.find(keys_[i]);
            rows.push_back(f != byId.end() ? std::move(f->second) : QVariantList());
        }
        it = pages_.emplace(page, std::move(rows)).first;
    }
    const size_t offset = static_cast<size_t>(row - page * PageSize);
    if (offset >= it->second.size())
        return {};
    const QVariantList& r = it->second[offset];
    return col < r.size() ? r[col] : QVariant();
}

void RecordSet::invalidateRows() {
    pages_.clear();
}

// ---- observers ---------------------------------------------------------------------------------------

void RecordSet::addObserver(RecordSetObserver* o) {
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void RecordSet::removeObserver(RecordSetObserver* o) {
    std::erase(observers_, o);
}

void RecordSet::notify(void (RecordSetObserver::*fn)()) {
    const auto copy = observers_;
    for (auto* o : copy)
        (o->*fn)();
}

void RecordSet::notifyField(const QString& field) {
    const auto copy = observers_;
    for (auto* o : copy)
        o->fieldChanged(field);
}
