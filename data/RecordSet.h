#pragma once

#include "ReadSnapshot.h"
#include "ResultKeys.h"
#include "RowCache.h"
#include "Schema.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Connection;
class ConflictResolver;
class KeyQuery;
struct BackendChange;

enum class DataSetState { Closed, Browse, Edit, Insert };

// A list of callbacks run synchronously, in the order they were added. Exceptions thrown by a callback
// reach the caller of the operation that fired the event.
class RecordSetEvent {
public:
    using Handler = std::function<void()>;
    int connect(Handler h) {
        handlers_.push_back({++lastId_, std::move(h)});
        return lastId_;
    }
    void disconnect(int id) {
        std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
    }
    void fire() const {
        const auto copy = handlers_;
        for (const auto& e : copy)
            e.second();
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int lastId_ = 0;
};

// What data-aware controls hear from a record set (through their DataSource). These never throw.
class RecordSetObserver {
public:
    virtual ~RecordSetObserver() = default;
    virtual void resultChanged() {} // opened, closed, re-queried, rows added or removed
    virtual void recordChanged() {} // the current record or its buffer changed (move, cancel, post)
    virtual void fieldChanged(const QString&) {} // one field of the current buffer was written
    virtual void stateChanged() {}
    virtual void updateRecord() {} // write typed text into the fields now (before a save or a move)
};

// A query-backed, scrollable, updatable cursor over one table, with the states, operations, after-events,
// numbering and error texts the windows rely on. Opening reads the result's size from kept counts and its
// first page of keys (ResultKeys), whatever the catalogue's size; a record's fields are read when it
// becomes current, and grids read the short fields of visible rows in pages.
//
// Query texts it understands (keywords in any case, spacing free):
//   SELECT * FROM <Table> [ORDER BY Id]
//   SELECT * FROM <Table> WHERE <NameField> LIKE ? || '%'    -- prefix search, parameter bound
// The prefix search is Turkish-case-insensitive and matches the parameter literally ('%', '_', quotes).
// On a server, other programs' saves reach an open record set from the event loop: in browse state the
// current record is read again when another program changed or deleted it (with the events of a move to
// the same record), and the rows other programs added or deleted join the result, its numbering and
// count at the next move. A pending edit or insert is left alone: its save meets the conflict rules.
// Its statements stay prepared from open to open (a search keystroke parses no SQL), so a record set is
// destroyed before its connection is closed, as the windows are.
class RecordSet {
public:
    // One read snapshot over a run of moves (a report's walk); see ReadSnapshot.
    class ReadBatch : public ReadSnapshot {
    public:
        explicit ReadBatch(RecordSet& rs) : ReadSnapshot(rs.connection()) {}
    };

    // While one is alive, moves do not tell the observers (bound controls, grids) of each record they
    // pass; when the last ends they hear once that the record changed. After-scroll still fires at every
    // move. For walks over every record (printing): refreshing each bound control for each record cost
    // far more than the walk.
    class HeldMoves {
    public:
        explicit HeldMoves(RecordSet& rs) : rs_(rs) { ++rs_.heldMoves_; }
        ~HeldMoves();
        HeldMoves(const HeldMoves&) = delete;
        HeldMoves& operator=(const HeldMoves&) = delete;

    private:
        RecordSet& rs_;
    };

    explicit RecordSet(Connection& connection, QString name = QStringLiteral("ADOQuery1"));
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    const QString& name() const { return name_; }
    Connection& connection() { return connection_; }

    // Query text and its parameters. Setting it closes the record set first (a pending change is dropped).
    void setSql(const QString& text, const QVariantList& params = {});
    const QString& sql() const { return sql_; }
    const QVariantList& params() const { return params_; }

    void open(); // does nothing when open; after-scroll when the result is not empty
    void close();
    bool active() const { return state_ != DataSetState::Closed; }
    DataSetState state() const { return state_; }
    bool isEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    void first();
    void prior();
    void next();
    void last();
    bool locate(const QString& field, const QVariant& value); // exact match, first in result order
    void moveTo(int recNo);                                   // 1-based; what a grid click does

    int recNo() const;       // -1 while empty or inserting
    int recordCount() const; // a record being inserted is not counted
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return keys_.empty(); }
    int currentIndex() const { return current_; } // 0-based row of the cursor in the result; -1 when none

    // The table the query reads (known once a query text is set), and its declared fields.
    const TableDef* table() const { return table_; }
    QStringList fieldNames() const;

    // Fields of the current record (the edit buffer while editing). Null when there is none.
    QVariant value(const QString& field) const;
    QString asString(const QString& field) const; // null and no current record read as ""
    QByteArray asBytes(const QString& field) const;
    bool isNull(const QString& field) const { return value(field).isNull(); }
    void setValue(const QString& field, const QVariant& value); // edit or insert state only
    void loadFromFile(const QString& field, const QString& path);
    void clearField(const QString& field);
    bool modified() const { return modified_; } // a field was written since edit or insert began
    // The current record as it was read (or last saved): what a save compares the buffer with.
    QVariant originalValue(const QString& field) const;

    // Asked when a save meets another writer's change or finds its record deleted (not owned; may be
    // nullptr, and then the save throws SaveConflict and the record stays in edit state).
    void setConflictResolver(ConflictResolver* resolver) { resolver_ = resolver; }

    // A short field of any row of the result (0-based), for grids; memos and pictures are not read here.
    QVariant rowValue(int row, const QString& field);
    // Row count a grid shows: the result plus the record being inserted.
    int displayRowCount() const;

    void addObserver(RecordSetObserver* o);
    void removeObserver(RecordSetObserver* o);

    RecordSetEvent afterInsert, afterEdit, afterPost, afterCancel, afterDelete, afterScroll;
    // Runs once the typed text is in the fields and before anything is written; a throw refuses the save
    // and leaves the record in its state with everything typed.
    RecordSetEvent beforePost;

private:
    [[noreturn]] void fail(const QString& text) const;
    void checkActive() const;
    void resolvePending(); // save or cancel a pending change before a move
    // Reads the record at index (0-based; none when out of range) without touching the current one, so a
    // read that fails leaves the record set on its previous whole record.
    QVariantList readRecord(int index);
    void makeCurrent(int index, QVariantList record); // then tells the controls
    void loadCurrent();                               // re-reads the current record into the buffer
    void writeRecord();                               // insert or update from the buffer
    const FieldDef& fieldDef(const QString& field) const;
    void notify(void (RecordSetObserver::*fn)());
    void notifyField(const QString& field);
    void invalidateRows();
    void othersWrote(const QList<BackendChange>& changes);
    // Before a move: the result fixed again when other programs added or deleted rows. Returns -1, or
    // when the current record was deleted, the position of the row that followed it.
    int followOthers();

    Connection& connection_;
    QString name_;
    QString sql_;
    QVariantList params_;
    const TableDef* table_ = nullptr;
    std::unique_ptr<KeyQuery> query_;

    DataSetState state_ = DataSetState::Closed;
    ResultKeys keys_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    QVariantList buffer_;   // current record, in declared field order
    QVariantList original_; // the record as read, for cancel
    bool modified_ = false;
    int insertReturn_ = -1; // row to return to when an insert is cancelled

    RowCache rows_;
    int closeHook_ = 0;   // gives the statements back when the connection closes
    int watchId_ = 0;     // this record set hears other programs' writes (Connection::watchOthers)
    bool stale_ = false;  // they added or deleted rows of its table since the result was fixed
    bool reread_ = false; // they changed the record being edited: a cancel shows their values
    ConflictResolver* resolver_ = nullptr;
    std::vector<RecordSetObserver*> observers_;
    int heldMoves_ = 0;           // HeldMoves alive
    bool movedWhileHeld_ = false; // a record change waits for the last of them to end
};
