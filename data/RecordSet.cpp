/*
 * Drives a cursor over one table's result. open() has KeyQuery understand the query text, fills
 * ResultKeys with the result's keys, and reads the current record into buffer_, with original_ as
 * its copy as read. Moves read the target record first and only then change the cursor and marks
 * through makeCurrent, which tells the observers. Saves and deletes end any read snapshot, then
 * write through RecordWriter; a SaveConflict goes to the resolver and the write is tried again.
 * Other programs' writes arrive through othersWrote, which marks the result stale, and
 * followOthers fixes the result again at the next move.
 */
#include "RecordSet.h"

#include "Backend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "KeyQuery.h"
#include "PictureFile.h"
#include "RecordValues.h"
#include "RecordWriter.h"
#include "SaveConflict.h"

#include <algorithm>

RecordSet::RecordSet(Connection& connection, QString name) : connection_(connection), name_(std::move(name)) {
    // Its statements are kept from one open to the next (a search reopens at each keystroke), but not
    // past the connection's close.
    closeHook_ = connection_.onClose([this] {
        // Only the prepared statements are given back; query_ itself stays, and open() prepares it
        // again on each open.
        if (query_)
            query_->release();
    });
}

RecordSet::~RecordSet() {
    // Both registrations capture this, so they are removed here rather than left to outlive the
    // record set.
    connection_.unwatchOthers(watchId_);
    connection_.forgetOnClose(closeHook_);
}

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

// The name lookup ignores case, so 'name' and 'Name' find the same field; -1 when there is no
// table or no match.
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
    // A pending edit or insert is dropped without a save, along with the old query's keys and
    // rows.
    close();
    sql_ = text;
    params_ = params;
    if (!query_)
        query_ = std::make_unique<KeyQuery>();
    // A text that is not understood leaves table_ as it was; its error is thrown only by open().
    if (query_->understand(text))
        table_ = query_->query().table;
}

void RecordSet::open() {
    if (active())
        return;
    if (sql_.trimmed().isEmpty())
        fail(QStringLiteral("Missing SQL property"));
    if (!query_)
        query_ = std::make_unique<KeyQuery>();
    // A text rejected in setSql is rejected again here, this time as a thrown error with the
    // query's own message.
    if (!query_->understand(sql_))
        fail(query_->error());
    connection_.open();
    table_ = query_->query().table;
    query_->prepare(connection_.backend());
    // Everything is read before anything changes: a failed open leaves the record set closed. The size,
    // the first keys and the first record come from one read snapshot.
    QVariantList first;
    {
        // A snapshot begins only if none is open, so inside a ReadBatch this one shares the
        // batch's snapshot and leaves it open.
        ReadSnapshot snapshot(connection_);
        try {
            std::optional<QVariantList> read;
            // The first parameter is the prefix text, and an empty string when there are no
            // parameters. keys_.open may hand back the first record along with the keys; otherwise
            // it is read on its own.
            keys_.open(*query_, params_.value(0).toString(), &read);
            first = read ? std::move(*read) : readRecord(keys_.empty() ? -1 : 0);
        } catch (...) {
            // The partly read keys go, so the record set stays closed with an empty result; state_
            // is still Closed here.
            keys_.clear();
            throw;
        }
    }
    rows_.clear();
    state_ = DataSetState::Browse;
    modified_ = false;
    bof_ = true;
    eof_ = keys_.empty();
    // makeCurrent copies the buffer into original_, so the first record starts unmodified.
    makeCurrent(keys_.empty() ? -1 : 0, std::move(first));
    stale_ = false;
    // Registered once per open; close() removes the watch and sets watchId_ back to 0.
    if (!watchId_)
        watchId_ = connection_.watchOthers([this](const QList<BackendChange>& c) { othersWrote(c); });
    notify(&RecordSetObserver::resultChanged);
    notify(&RecordSetObserver::stateChanged);
    if (!keys_.empty())
        afterScroll.fire();
}

void RecordSet::close() {
    if (state_ == DataSetState::Closed)
        return;
    // The state turns Closed before anything is cleared, and the observers hear only once
    // everything is empty.
    state_ = DataSetState::Closed;
    connection_.unwatchOthers(watchId_);
    watchId_ = 0;
    stale_ = false;
    keys_.clear();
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

QVariantList RecordSet::readRecord(int index) {
    QVariantList record;
    // An index out of range, including -1 on an empty result, gives an empty list, which value()
    // reads as null for every field.
    if (index < 0 || index >= keys_.size() || !table_)
        return record;
    const qint64 key = keys_.at(index);
    if (!key || !query_->readRecord(key, record)) // deleted by another writer since the open: shown empty
        for (int i = 0; i < table_->fields.size(); ++i)
            record << QVariant();
    return record;
}

void RecordSet::makeCurrent(int index, QVariantList record) {
    // reread_ belonged to the record being left; the new record has just been read.
    reread_ = false;
    current_ = index;
    buffer_ = std::move(record);
    // original_ is the base that a later save compares the buffer with, and that cancel restores.
    original_ = buffer_;
    notify(&RecordSetObserver::recordChanged);
}

void RecordSet::loadCurrent() {
    QVariantList record;
    try {
        // Unlike a move, this runs after current_ has already changed.
        record = readRecord(current_);
    } catch (...) {
        // The cursor has already moved (after a delete or a cancelled insert): show no values rather than
        // old ones under a new record; a save from here compares against these and cannot overwrite.
        buffer_.clear();
        original_.clear();
        throw;
    }
    buffer_ = std::move(record);
    original_ = buffer_;
}

QVariant RecordSet::value(const QString& field) const {
    const int i = fieldIndex(table_, field);
    // An empty buffer (no current record, or a failed reload) reads every field as null.
    if (i < 0 || i >= buffer_.size())
        return {};
    return buffer_[i];
}

QVariant RecordSet::originalValue(const QString& field) const {
    const int i = fieldIndex(table_, field);
    if (i < 0 || i >= original_.size())
        return {};
    return original_[i];
}

QString RecordSet::asString(const QString& field) const {
    const QVariant v = value(field);
    if (!v.isValid())
        return {};
    // Blob bytes are taken as UTF-8 text.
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
    // Any value that is not null, not a string and not for a Blob is stored as its string form:
    // the integer 42 becomes "42".
    if (v.isValid() && f.type != FieldType::Blob && v.typeId() != QMetaType::QString)
        v = QVariant(v.toString());
    // Looked up again by the declared name that fieldDef returned, so i is that field's index in
    // the buffer.
    const int i = fieldIndex(table_, f.name);
    RecordValues::checkSize(*table_, i, v);
    buffer_[i] = v;
    modified_ = true;
    notifyField(f.name);
}

void RecordSet::loadFromFile(const QString& field, const QString& path) {
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    const QByteArray bytes = PictureFile::read(path);
    // A null result of the file read is stored as an empty, non-null byte array.
    setValue(field, QVariant(bytes.isNull() ? QByteArray("", 0) : bytes));
}

void RecordSet::clearField(const QString& field) {
    setValue(field, QVariant());
}

// ---- numbering ---------------------------------------------------------------------------------------

int RecordSet::recNo() const {
    checkActive();
    // current_ counts from 0, so row 0 is record 1; the row being inserted has no number.
    if (state_ == DataSetState::Insert || keys_.empty())
        return -1;
    return current_ + 1;
}

int RecordSet::recordCount() const {
    checkActive();
    return keys_.size();
}

int RecordSet::displayRowCount() const {
    if (!active())
        return 0;
    // With 10 keys while inserting, this gives 11 rows, the last being the buffer.
    return keys_.size() + (state_ == DataSetState::Insert ? 1 : 0);
}

// ---- editing -----------------------------------------------------------------------------------------

void RecordSet::append() {
    checkActive();
    // A pending edit is saved if modified and cancelled otherwise, before the buffer is replaced.
    resolvePending();
    state_ = DataSetState::Insert;
    insertReturn_ = current_;
    buffer_.clear();
    // One null per declared field, so setValue can write any field by its index.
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
    // Editing an empty result becomes an insert.
    if (keys_.empty()) {
        append();
        return;
    }
    state_ = DataSetState::Edit;
    // The buffer as it stands becomes the base for the conflict check and for cancel.
    original_ = buffer_;
    modified_ = false;
    notify(&RecordSetObserver::stateChanged);
    afterEdit.fire();
}

void RecordSet::writeRecord() {
    // This also ends a snapshot that a ReadBatch holds; the batch's destructor then finds none
    // open and does nothing.
    ReadSnapshot::end(connection_);
    connection_.ensureLogFilesOnDisk();
    RecordWriter writer(connection_.backend(), *table_);
    if (state_ == DataSetState::Insert) {
        QVariantList stored = writer.insert(buffer_);
        // The stored record's first field is taken as its key and appended at the end of the
        // result, where the cursor moves.
        keys_.append(stored.value(0).toLongLong());
        current_ = keys_.size() - 1;
        buffer_ = std::move(stored);
    } else {
        // The update is checked against original_, and the record as stored becomes the buffer.
        buffer_ = writer.update(keys_.at(current_), original_, buffer_);
    }
}

void RecordSet::post() {
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    // The controls put their typed text into the buffer before beforePost runs; a throw from
    // beforePost leaves the state untouched.
    notify(&RecordSetObserver::updateRecord);
    beforePost.fire();
    bool inserting = state_ == DataSetState::Insert;
    // The write is tried until it succeeds or something throws; every answer except GoOnEditing
    // adjusts original_ or buffer_, or turns the save into an insert, and then tries again.
    for (;;) {
        try {
            writeRecord();
            break;
        } catch (const SaveConflict& conflict) {
            if (!resolver_)
                throw;
            switch (resolver_->resolve(*this, conflict)) {
            case ConflictResolver::Answer::KeepMine:
                // Checked from now on against the other writer's values, so a third writer still shows.
                for (const auto& f : conflict.fields())
                    original_[fieldIndex(table_, f.field)] = f.theirs;
                break;
            case ConflictResolver::Answer::TakeTheirs:
                for (const auto& f : conflict.fields()) {
                    const int i = fieldIndex(table_, f.field);
                    // Both copies take the other writer's value, so the field is no longer in
                    // conflict and the control shows it.
                    original_[i] = buffer_[i] = f.theirs;
                    notifyField(f.field);
                }
                break;
            case ConflictResolver::Answer::SaveAsNew:
                // The deleted record's key leaves the result; the typed values become a new record.
                keys_.removeAt(current_);
                invalidateRows();
                state_ = DataSetState::Insert;
                inserting = true;
                break;
            case ConflictResolver::Answer::GoOnEditing:
                // The record stays in its edit or insert state with everything typed.
                throw AbortError();
            }
        }
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    reread_ = false;
    original_ = buffer_;
    if (inserting) {
        eof_ = false;
        rows_.dropRow(current_); // the saved row joins the last page, which was read without it
        notify(&RecordSetObserver::resultChanged);
    } else {
        // The updated row's cached page values are dropped, so a grid shows the saved values.
        rows_.dropRow(current_);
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
        current_ = keys_.empty() ? -1 : keys_.size() - 1;
        bof_ = keys_.empty();
        eof_ = keys_.empty();
        // If this read throws, the state is already Browse and the buffer is left empty.
        loadCurrent();
        notify(&RecordSetObserver::resultChanged);
        notify(&RecordSetObserver::stateChanged);
        notify(&RecordSetObserver::recordChanged);
        afterCancel.fire();
        afterScroll.fire();
        return;
    }
    state_ = DataSetState::Browse;
    // The typed values are discarded in favour of the record as read.
    buffer_ = original_;
    modified_ = false;
    // When another program changed this record during the edit, its values as now stored replace
    // the ones from before.
    if (std::exchange(reread_, false)) {
        try {
            QVariantList record = readRecord(current_);
            buffer_ = record;
            original_ = std::move(record);
        } catch (const DatabaseError&) {
            // the values as read before: still a whole record, and the next move reads it again
        }
    }
    notify(&RecordSetObserver::stateChanged);
    notify(&RecordSetObserver::recordChanged);
    afterCancel.fire();
}

void RecordSet::deleteRecord() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        // Deleting a record that is being inserted only cancels the insert.
        cancel();
        return;
    }
    if (keys_.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    ReadSnapshot::end(connection_);
    connection_.ensureLogFilesOnDisk();
    // The delete runs before anything local changes, so a failed remove leaves the result and the
    // state as they were.
    RecordWriter(connection_.backend(), *table_).remove(keys_.at(current_));
    // A pending edit of the deleted record goes with it.
    state_ = DataSetState::Browse;
    modified_ = false;
    keys_.removeAt(current_);
    invalidateRows();
    // Deleting the last row moves the cursor to the new last row: with 3 keys and current_ 2, 2
    // keys remain and current_ becomes 1; an emptied result gives -1.
    if (current_ >= keys_.size())
        current_ = keys_.size() - 1;
    if (keys_.empty())
        bof_ = eof_ = true;
    // With current_ at -1 this reads no record and leaves the buffer empty.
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
    // Controls write their text first, so what was typed counts toward modified_ before the choice
    // is made.
    notify(&RecordSetObserver::updateRecord);
    if (modified_)
        post();
    else
        cancel();
}

// ---- moves -------------------------------------------------------------------------------------------
// Each move reads its record before changing anything: a read that fails leaves the cursor, the marks and
// the buffer on the record before the move.

void RecordSet::first() {
    checkActive();
    resolvePending();
    // Rows that others added or deleted join the result before the target index is chosen.
    followOthers();
    const int to = keys_.empty() ? -1 : 0;
    QVariantList record = readRecord(to);
    bof_ = true;
    eof_ = keys_.empty();
    makeCurrent(to, std::move(record));
    afterScroll.fire();
}

void RecordSet::last() {
    checkActive();
    resolvePending();
    followOthers();
    // On an empty result to is -1, which reads no record and leaves the cursor on none.
    const int to = keys_.size() - 1;
    QVariantList record = readRecord(to);
    eof_ = true;
    bof_ = keys_.empty();
    makeCurrent(to, std::move(record));
    afterScroll.fire();
}

void RecordSet::next() {
    checkActive();
    resolvePending();
    // Taken before followOthers, which may empty the result and move the cursor to -1.
    const bool onRecord = current_ >= 0;
    const int gap = followOthers();
    if (eof_) {
        if (onRecord && current_ < 0)
            afterScroll.fire(); // the result emptied under the cursor: a move to no record
        return;
    }
    // When another program deleted the current record, the row that followed it now sits at gap,
    // so the move lands there rather than skipping it.
    const int to = gap >= 0 ? gap : current_ + 1;
    if (to < keys_.size()) {
        QVariantList record = readRecord(to);
        bof_ = false;
        makeCurrent(to, std::move(record));
    } else {
        if (gap >= 0 && current_ >= 0) // the deleted last record gives way to the one before it
            makeCurrent(current_, readRecord(current_));
        bof_ = false;
        eof_ = true; // the end mark is set without a move, and this one time still reports a scroll
    }
    afterScroll.fire();
}

void RecordSet::prior() {
    checkActive();
    resolvePending();
    const bool onRecord = current_ >= 0;
    const int gap = followOthers();
    if (bof_) {
        if (onRecord && current_ < 0)
            afterScroll.fire(); // as in next()
        return;
    }
    // With the record at 4 deleted and gap 4, the move goes to row 3.
    const int to = (gap >= 0 ? gap : current_) - 1;
    if (to >= 0) {
        QVariantList record = readRecord(to);
        eof_ = false;
        makeCurrent(to, std::move(record));
    } else {
        if (gap >= 0 && current_ >= 0) // the deleted first record gives way to the one after it
            makeCurrent(current_, readRecord(current_));
        eof_ = false;
        bof_ = true;
    }
    afterScroll.fire();
}

bool RecordSet::locate(const QString& field, const QVariant& value) {
    checkActive();
    resolvePending();
    followOthers();
    const FieldDef& f = fieldDef(field);
    if (!value.isValid())
        return false;
    // A null value never matches, since it returns false above before any search.
    const int to = keys_.find(f.name, value);
    if (to < 0)
        return false;
    QVariantList record = readRecord(to);
    bof_ = eof_ = false;
    makeCurrent(to, std::move(record));
    afterScroll.fire();
    return true;
}

void RecordSet::moveTo(int recNo) {
    checkActive();
    // A click on the row already current does nothing, unless the result is stale and must be
    // fixed again first.
    if (state_ == DataSetState::Browse && recNo == current_ + 1 && !stale_)
        return;
    resolvePending();
    followOthers();
    // A number out of range is ignored, after any pending change has been resolved.
    if (recNo < 1 || recNo > keys_.size())
        return;
    QVariantList record = readRecord(recNo - 1);
    bof_ = eof_ = false;
    makeCurrent(recNo - 1, std::move(record));
    afterScroll.fire();
}

// ---- other programs' writes -----------------------------------------------------------------------------

void RecordSet::othersWrote(const QList<BackendChange>& changes) {
    if (!active() || !table_)
        return;
    // The key of the record on show; 0 while inserting or with no record, so no change can count
    // as here.
    const qint64 key = state_ != DataSetState::Insert && current_ >= 0 ? keys_.at(current_) : 0;
    bool ours = false, here = false;
    for (const BackendChange& c : changes) {
        if (c.table.compare(table_->name, Qt::CaseInsensitive) != 0)
            continue;
        ours = true;
        // Only inserts and deletes change which rows the result holds; an update leaves the keys
        // as they were fixed.
        if (c.kind != BackendChange::Kind::Update)
            stale_ = true;
        // Id 0, deleted: the table emptied at once (a server's TRUNCATE), this record with the rest.
        if (key && (c.id == key || c.id == 0) && c.kind != BackendChange::Kind::Insert)
            here = true;
    }
    if (!ours)
        return;
    invalidateRows(); // a grid reads its rows again at its next paint
    if (here && state_ == DataSetState::Edit)
        reread_ = true; // what was typed stays; the save meets the conflict rule
    // While inserting, or when the change touched other records, nothing more is read.
    if (!here || state_ != DataSetState::Browse)
        return;
    // As a move to the same record: read first, so a failed read leaves the record as it was.
    QVariantList record = readRecord(current_);
    makeCurrent(current_, std::move(record));
    afterScroll.fire();
}

int RecordSet::followOthers() {
    // While a change is pending the result is not fixed again; the callers resolve it first.
    if (!stale_ || state_ != DataSetState::Browse)
        return -1;
    bool present = false;
    // refix gives the current row's position in the result fixed again, and sets present when its
    // record is still there.
    const int at = keys_.refix(current_, present);
    stale_ = false;
    invalidateRows();
    const int size = keys_.size();
    if (size == 0) {
        bof_ = eof_ = true;
        if (current_ >= 0) // every record went: the last one's values must not stay on show
            makeCurrent(-1, {});
        current_ = -1;
    } else if (current_ >= 0) {
        // When the deleted record was the last one, at can equal size: with 5 rows left, at 5
        // becomes 4.
        current_ = std::clamp(at, 0, size - 1);
        if (!present || current_ < size - 1)
            eof_ = false;
        if (!present || current_ > 0)
            bof_ = false;
    }
    notify(&RecordSetObserver::resultChanged);
    // at is returned only when the current record is gone; it is the place its follower now holds,
    // which next() and prior() move to.
    return present || current_ < 0 ? -1 : at;
}

// ---- grid rows ---------------------------------------------------------------------------------------

QVariant RecordSet::rowValue(int row, const QString& field) {
    if (!active() || !table_)
        return {};
    const int count = keys_.size();
    // The current row shows the buffer, with any typed edits.
    if (row == current_ && state_ != DataSetState::Insert)
        return value(field);
    // The row after the result is the record being inserted.
    if (state_ == DataSetState::Insert && row == count)
        return value(field);
    if (connection_.waitingForLock() && !rows_.holds(row))
        return {}; // a repaint during a wait for the lock: the connection must not be used
    // Other rows come from the page cache, which reads the backend page by page as it needs them.
    return rows_.value(connection_.backend(), *table_, keys_, row, fieldIndex(table_, field));
}

void RecordSet::invalidateRows() {
    rows_.clear();
}

// ---- observers ---------------------------------------------------------------------------------------

void RecordSet::addObserver(RecordSetObserver* o) {
    // An observer already added is not added again.
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void RecordSet::removeObserver(RecordSetObserver* o) {
    std::erase(observers_, o);
}

RecordSet::HeldMoves::~HeldMoves() {
    // Only the outermost HeldMoves reports on ending, and only when a record change was held.
    if (--rs_.heldMoves_ == 0 && rs_.movedWhileHeld_) {
        rs_.movedWhileHeld_ = false;
        rs_.notify(&RecordSetObserver::recordChanged);
    }
}

void RecordSet::notify(void (RecordSetObserver::*fn)()) {
    // Only recordChanged is held; the other notices still reach the observers at once.
    if (fn == &RecordSetObserver::recordChanged && heldMoves_ > 0) {
        movedWhileHeld_ = true;
        return;
    }
    // A copy is walked, so an observer may add or remove observers during its callback.
    const auto copy = observers_;
    for (auto* o : copy)
        (o->*fn)();
}

void RecordSet::notifyField(const QString& field) {
    const auto copy = observers_;
    for (auto* o : copy)
        o->fieldChanged(field);
}
