#include "PgBackend.h"

#include "DatabaseError.h"
#include "PgSchema.h"
#include "PgSqlText.h"
#include "PgStatement.h"
#include "Schema.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <libpq-fe.h>
#include <vector>

namespace {
PgBackend::PasswordPrompt passwordPrompt;

constexpr unsigned ByteaOid = 17;
constexpr unsigned TimestampOid = 1114;
constexpr unsigned TimestampTzOid = 1184;
constexpr unsigned DateOid = 1082;
constexpr unsigned BoolOid = 16;
constexpr unsigned TextOid = 25;

QString serverWords(const PGconn* c) {
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// A parameter in the server's text form, or its bytes for a bytea parameter (sent in the binary form).
// std::nullopt is NULL.
std::optional<QByteArray> encode(const QVariant& v, unsigned type) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (type == ByteaOid)
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray(); // text read from a picture column: its bytes are the UTF-8 text
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    case QMetaType::Bool:
        return type == BoolOid ? QByteArray(v.toBool() ? "true" : "false")
                               : QByteArray(v.toBool() ? "1" : "0");
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        break;
    }
    const QString text = v.toString();
    // DATA.tnv takes an empty text in a date field; the server's timestamp does not: it stands for none.
    if (text.isEmpty() && (type == TimestampOid || type == TimestampTzOid || type == DateOid))
        return std::nullopt;
    return text.toUtf8();
}

// What a failed statement means for the user, by the server's error class (SQLSTATE).
QString meaning(const QString& state) {
    if (state == QLatin1String("23505"))
        return QStringLiteral("Aynı numarayla ya da aynı anahtarla bir kayıt zaten var; kayıt yazılmadı");
    if (state == QLatin1String("22001") || state == QLatin1String("23514"))
        return QStringLiteral("Bir alan alabileceğinden uzun bir metin içeriyor; kayıt yazılmadı. Metni "
                              "kısaltıp yeniden deneyin");
    if (state.startsWith(QLatin1String("2200")) || state == QLatin1String("22008"))
        return QStringLiteral("Tarih alanındaki değer okunamadı; kayıt yazılmadı. Tarihi YYYY-AA-GG SS:DD:SS "
                              "biçiminde yazın");
    if (state == QLatin1String("55P03"))
        return QStringLiteral("Kaydı başka bir iş istasyonu ya da araç kilitli tutuyor; %1 saniye beklendi, "
                              "hiçbir şey yazılmadı. Biraz sonra yeniden deneyin")
            .arg(PgBackend::LockTimeoutSeconds);
    if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        return QStringLiteral(
            "Sunucu bu işlemi başka bir iş istasyonunun işlemiyle çakıştığı için geri aldı; "
            "hiçbir şey yazılmadı. Yeniden deneyin");
    if (state == QLatin1String("42P01") || state == QLatin1String("42703"))
        return QStringLiteral("Sunucudaki veritabanında Kelvora kataloğunun tabloları yok ya da eksik. "
                              "Bağlantının doğru veritabanını gösterdiğini denetleyin ya da kataloğu "
                              "\"kelvora-db init --server\" ile oluşturun");
    if (state == QLatin1String("42501"))
        return QStringLiteral("Sunucudaki kullanıcının bu işlem için yetkisi yok; hiçbir şey yazılmadı. "
                              "Veritabanı yöneticisine başvurun");
    if (state.startsWith(QLatin1String("53")))
        return QStringLiteral("Sunucuda yer ya da kaynak kalmadı (disk, bellek ya da bağlantı sayısı); "
                              "hiçbir şey yazılmadı. Sunucu yöneticisine başvurun");
    if (state == QLatin1String("57014"))
        return QStringLiteral("Sunucu işlemi yarıda kesti; hiçbir şey yazılmadı. Yeniden deneyin");
    return QStringLiteral("Sunucu işlemi tamamlayamadı; hiçbir şey yazılmadı. Yeniden deneyin; sürerse "
                          "ayrıntıları sunucu yöneticisine iletin");
}
} // namespace

void PgBackend::setPasswordPrompt(PasswordPrompt prompt) {
    passwordPrompt = std::move(prompt);
}

PgBackend::PgBackend(QString conninfo) : conninfo_(std::move(conninfo)) {}

PgBackend::~PgBackend() {
    close();
}

pg_conn* PgBackend::connect(const QString& password) {
    const QByteArray info = conninfo_.toUtf8(), pass = password.toUtf8();
    // The connection string is expanded in place of dbname; what follows it is ours and wins, what
    // precedes it is a default it may change: a server that does not answer is given up after a few
    // seconds, not after the system's TCP timeout of minutes.
    const QByteArray options = QByteArray("-c lock_timeout=") + QByteArray::number(LockTimeoutSeconds) + "s";
    std::vector<const char*> keys{"connect_timeout", "options", "dbname", "client_encoding",
                                  "application_name"};
    std::vector<const char*> values{"5", options.constData(), info.constData(), "UTF8", "Kelvora"};
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(pass.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 1);
}

void PgBackend::open() {
    if (conn_)
        return;
    PGconn* c = connect(password_);
    for (int asked = 0;
         PQstatus(c) != CONNECTION_OK && PQconnectionNeedsPassword(c) && passwordPrompt && asked < 3;
         ++asked) {
        const QString user = QString::fromUtf8(PQuser(c));
        const QString server =
            QStringLiteral("%1:%2").arg(QString::fromUtf8(PQhost(c)), QString::fromUtf8(PQport(c)));
        PQfinish(c);
        const std::optional<QString> given = passwordPrompt(server, user);
        if (!given)
            throw AbortError();
        password_ = *given;
        c = connect(password_);
    }
    if (PQstatus(c) != CONNECTION_OK) {
        const QString why = serverWords(c);
        const QString host = QString::fromUtf8(PQhost(c));
        const QString port = QString::fromUtf8(PQport(c));
        const QString db = QString::fromUtf8(PQdb(c));
        const QString user = QString::fromUtf8(PQuser(c));
        const bool needsPassword = PQconnectionNeedsPassword(c);
        PQfinish(c);
        password_.clear(); // a wrong one is asked for again next time, not tried again
        const QString server =
            host.isEmpty() ? QStringLiteral("yerel sunucu") : host + QLatin1Char(':') + port;
        if (needsPassword)
            throw DatabaseError(
                QStringLiteral("PostgreSQL sunucusu %1, %2 kullanıcısı için parola istiyor ama parola "
                               "verilmedi. Parolayı ~/.pgpass dosyasına ya da libpq hizmet dosyasına yazın")
                    .arg(server, user),
                why);
        throw DatabaseError(
            QStringLiteral("PostgreSQL sunucusuna bağlanılamadı: %1 (veritabanı %2, kullanıcı "
                           "%3). Sunucunun çalıştığını, adının ve bağlantı noktasının doğru "
                           "olduğunu, ağın ve güvenlik duvarının izin verdiğini, kullanıcı "
                           "adı ile parolanın doğru olduğunu denetleyin")
                .arg(server, db, user),
            why);
    }
    conn_ = c;
    lostConnection_ = false;
    prepared_.clear();
    // Dates travel as text in DATA.tnv's form (2024-01-31 09:05:00) whatever the server's default is.
    simple("SET DateStyle = 'ISO, YMD'");
    if (watching_) {
        listen();
        if (news_)
            news_(); // a new socket to watch
    }
}

void PgBackend::close() {
    inTransaction_ = false;
    beginPending_ = false;
    commitOwed_ = false;
    const bool had = conn_ != nullptr;
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    if (had && watching_ && news_)
        news_(); // its socket is gone: whoever watched it must stop
}

void PgBackend::dropLost() noexcept {
    const bool inTransaction = inTransaction_;
    close();
    lostConnection_ = inTransaction;
}

bool PgBackend::isOpen() const {
    return conn_ != nullptr;
}

QString PgBackend::serverName() const {
    if (!conn_)
        return {};
    return QStringLiteral("%1:%2").arg(QString::fromUtf8(PQhost(conn_)), QString::fromUtf8(PQport(conn_)));
}

pg_conn* PgBackend::connection() {
    settle();
    if (lostConnection_)
        // The transaction under way died with the connection: what follows must not run outside it.
        throw DatabaseError(
            QStringLiteral("PostgreSQL sunucusuyla bağlantı koptu; yarım kalan işlem sunucuda "
                           "geri alındı. İşlemi yeniden başlatın"));
    if (!conn_)
        open();
    return conn_;
}

void PgBackend::lost(const QString& details) {
    const QString server = serverName();
    dropLost();
    throw DatabaseError(QStringLiteral("PostgreSQL sunucusuyla (%1) bağlantı koptu. Yarım kalan işlem "
                                       "sunucuda geri alındı; hiçbir şey yarım yazılmadı. Sunucunun "
                                       "çalıştığını ve ağ bağlantısını denetleyin; bir sonraki işlemde "
                                       "yeniden bağlanılır")
                            .arg(server),
                        details);
}

void PgBackend::fail(pg_result* result, const QString& what) {
    const QString state =
        result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const QString words =
        result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : serverWords(conn_);
    PQclear(result);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD || state.startsWith(QLatin1String("08")) ||
        state == QLatin1String("57P01") || state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        lost(words.isEmpty() ? serverWords(conn_) : words);
    throw DatabaseError(meaning(state), what.isEmpty() ? words : words + QStringLiteral(" [") + what + ']');
}

namespace {
const char* const ReadBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ";
}

void PgBackend::simple(const char* sql) {
    if (beginPending_) { // the read under way must hold this statement too
        beginPending_ = false;
        simple(ReadBegin);
    }
    PGresult* r = PQexec(connection(), sql);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(r, QString::fromUtf8(sql));
    PQclear(r);
    noteTransaction();
}

void PgBackend::noteTransaction() {
    inTransaction_ = conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
    collectNotices();
}

const PgBackend::Prepared& PgBackend::prepared(const QString& sql) {
    if (auto it = prepared_.constFind(sql); it != prepared_.constEnd())
        return *it;
    PGconn* c = connection();
    Prepared p;
    p.name = "k" + QByteArray::number(++nextName_);
    // A statement may leave numbers out (SQLite lets "?4" stand without "?2"); the server cannot guess the
    // type of a parameter it never sees, so those are declared as text and are bound NULL.
    const QSet<int> used = PgSqlText::parameterNumbers(sql);
    const int highest = used.isEmpty() ? 0 : *std::max_element(used.begin(), used.end());
    std::vector<Oid> types;
    if (used.size() < highest)
        for (int n = 1; n <= highest; ++n)
            types.push_back(used.contains(n) ? 0 : TextOid);
    PGresult* r = PQprepare(c, p.name.constData(), sql.toUtf8().constData(), int(types.size()),
                            types.empty() ? nullptr : types.data());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        fail(r, sql);
    PQclear(r);
    r = PQdescribePrepared(c, p.name.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        fail(r, sql);
    for (int i = 0; i < PQnparams(r); ++i)
        p.paramTypes << PQparamtype(r, i);
    for (int i = 0; i < PQnfields(r); ++i)
        if (PQftype(r, i) == ByteaOid)
            p.binaryResult = true;
    PQclear(r);
    p.planOnce = planOnce_.contains(sql);
    return *prepared_.insert(sql, p);
}

pg_result* PgBackend::run(const QString& sql, const QList<QVariant>& params, bool& binary) {
    const Prepared& p = prepared(sql);
    const int n = static_cast<int>(p.paramTypes.size());
    const size_t count = static_cast<size_t>(n);
    std::vector<QByteArray> storage(count);
    std::vector<const char*> values(count, nullptr);
    std::vector<int> lengths(count, 0), formats(count, 0);
    for (int i = 0; i < n; ++i) {
        std::optional<QByteArray> v = encode(params.value(i), p.paramTypes[i]);
        if (!v)
            continue;
        storage[size_t(i)] = std::move(*v);
        values[size_t(i)] = storage[size_t(i)].constData();
        lengths[size_t(i)] = static_cast<int>(storage[size_t(i)].size());
        formats[size_t(i)] = p.paramTypes[i] == ByteaOid ? 1 : 0;
    }
    PGresult* r = beginPending_ || p.planOnce
                      ? pipelined(p, n, values.data(), lengths.data(), formats.data())
                      : PQexecPrepared(connection(), p.name.constData(), n, values.data(), lengths.data(),
                                       formats.data(), p.binaryResult ? 1 : 0);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(r, {});
    noteTransaction();
    binary = p.binaryResult;
    return r;
}

// What a statement needs around it goes out with it, in one round trip: the read's BEGIN (a keystroke is
// one statement on a server), and for a statement planned once the SET and RESET of the plan mode; should
// the statement fail, the pipeline's transaction (or the read's) takes the SET back with it.
pg_result* PgBackend::pipelined(const Prepared& p, int n, const char* const* values, const int* lengths,
                                const int* formats) {
    const bool begin = std::exchange(beginPending_, false);
    PGconn* c = connection();
    const auto send = [c](const char* sql) {
        return PQsendQueryParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    if (PQenterPipelineMode(c) != 1) {
        if (begin)
            simple(ReadBegin);
        return PQexecPrepared(c, p.name.constData(), n, values, lengths, formats, p.binaryResult ? 1 : 0);
    }
    std::vector<const char*> before;
    if (begin)
        before.push_back(ReadBegin);
    if (p.planOnce)
        before.push_back("SET plan_cache_mode = force_generic_plan");
    bool sent = true;
    for (const char* sql : before)
        sent = sent && send(sql);
    sent = sent &&
           PQsendQueryPrepared(c, p.name.constData(), n, values, lengths, formats, p.binaryResult ? 1 : 0) ==
               1 &&
           (!p.planOnce || send("RESET plan_cache_mode")) && PQpipelineSync(c) == 1;
    // In order: each command's result (or "aborted" after a failed one), each followed by a null, then the
    // sync.
    std::vector<PGresult*> got;
    for (int nulls = 0; sent && nulls < 3;) {
        PGresult* r = PQgetResult(c);
        if (!r) {
            if (PQstatus(c) == CONNECTION_BAD)
                break;
            ++nulls;
            continue;
        }
        nulls = 0;
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        got.push_back(r);
    }
    if (PQexitPipelineMode(c) != 1) { // answers still owed after a failed send: start afresh next time
        for (PGresult* r : got)
            PQclear(r);
        lost(serverWords(c)); // closes it, after naming the server in the message
    }
    const size_t mine = before.size();
    PGresult* result = got.size() > mine ? got[mine] : nullptr;
    for (size_t i = 0; i < got.size(); ++i) {
        if (i == mine)
            continue;
        if (i < mine && PQresultStatus(got[i]) != PGRES_COMMAND_OK) {
            PQclear(result);
            for (size_t j = i + 1; j < got.size(); ++j)
                if (j != mine)
                    PQclear(got[j]);
            fail(got[i], QString::fromLatin1(before[i]));
        }
        PQclear(got[i]);
    }
    if (!result)
        fail(nullptr, {});
    return result;
}

void PgBackend::planOnce(const QString& sql) {
    const QString server = translate(sql);
    planOnce_.insert(server);
    if (auto it = prepared_.find(server); it != prepared_.end())
        it->planOnce = true;
}

std::unique_ptr<BackendStatement> PgBackend::prepare(const QString& sql) {
    const QString server = translate(sql);
    prepared(server); // a statement the server cannot prepare fails here, as in SQLite
    return std::make_unique<PgStatement>(*this, server);
}

void PgBackend::exec(const QString& sql) {
    simple(sql.toUtf8().constData());
}

bool PgBackend::reserved(const QString& name) {
    return PgSqlText::reserved(name);
}

QString PgBackend::quote(const QString& identifier) const {
    return PgSqlText::quote(identifier);
}

QString PgBackend::translate(const QString& sql) {
    return PgSqlText::translate(sql);
}

void PgBackend::beginWrite() {
    if (inTransaction())
        throw DatabaseError(QStringLiteral("Bir yazma işlemi sürerken ikincisi başlatılamaz"));
    // Read committed: the writer's UPDATE compares each changed field with the value it read, and the
    // row lock that UPDATE takes holds until the commit, so a second writer waits and then re-checks.
    simple("BEGIN ISOLATION LEVEL READ COMMITTED");
}

void PgBackend::commit() {
    PGresult* r = PQexec(connection(), "COMMIT");
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        fail(r, QStringLiteral("COMMIT"));
    // A transaction that failed earlier answers COMMIT with ROLLBACK.
    const bool rolledBack = qstrcmp(PQcmdStatus(r), "ROLLBACK") == 0;
    PQclear(r);
    noteTransaction();
    if (rolledBack)
        throw DatabaseError(QStringLiteral("Sunucu işlemi geri aldı; hiçbir şey yazılmadı. Yeniden deneyin"));
}

void PgBackend::rollback() noexcept {
    settle();
    beginPending_ = false;
    lostConnection_ = false;
    inTransaction_ = false;
    if (!conn_ || PQtransactionStatus(conn_) == PQTRANS_IDLE)
        return;
    PQclear(PQexec(conn_, "ROLLBACK"));
    if (PQstatus(conn_) == CONNECTION_BAD)
        close();
}

bool PgBackend::inTransaction() const {
    if (beginPending_)
        return true;
    if (commitOwed_) // the read's COMMIT is on its way: nothing that follows runs inside it
        return false;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
        return lostConnection_;
    return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

bool PgBackend::beginRead() {
    if (inTransaction())
        return false;
    beginPending_ = true; // sent with the read's first statement
    return true;
}

void PgBackend::endRead() noexcept {
    inTransaction_ = false;
    if (beginPending_) { // nothing was read: nothing began
        beginPending_ = false;
        return;
    }
    if (!conn_ || PQtransactionStatus(conn_) == PQTRANS_IDLE)
        return;
    // A read-only COMMIT cannot fail but with the connection, which the next statement finds anyway: its
    // answer is read then, so a keystroke does not wait for it (one round trip of four).
    if (PQsendQuery(conn_, "COMMIT") == 1)
        commitOwed_ = true;
    else
        close();
}

void PgBackend::settle() noexcept {
    if (!commitOwed_)
        return;
    commitOwed_ = false;
    while (PGresult* r = PQgetResult(conn_))
        PQclear(r);
    if (PQstatus(conn_) == CONNECTION_BAD || PQtransactionStatus(conn_) != PQTRANS_IDLE)
        close(); // the next statement connects again
}

QStringList PgBackend::columns(const QString& table) {
    auto s = prepare(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(?1) AND "
                                    "attnum > 0 AND NOT attisdropped ORDER BY attnum"));
    s->bindText(1, quote(table));
    const TableDef* known = Schema::table(table);
    QStringList out;
    while (s->step()) {
        const QString name = s->column(0, true).toString();
        // The server keeps names lower-case: give the catalogue's own spelling back.
        const FieldDef* f = known ? known->field(name) : nullptr;
        out << (f ? f->name : name);
    }
    return out;
}

bool PgBackend::hasTable(const QString& table) {
    auto s = prepare(QStringLiteral("SELECT to_regclass(?1) IS NOT NULL"));
    s->bindText(1, quote(table));
    return s->step() && s->columnInt(0) != 0;
}

QString PgBackend::holds(const QString& column, bool blob, int placeholder) const {
    // Compared as the record set reads the field: a picture by its bytes, anything else by its text (a
    // date as DATA.tnv writes it, under the DateStyle set at connect).
    if (blob)
        return QStringLiteral("%1 IS NOT DISTINCT FROM CAST(?%2 AS bytea)")
            .arg(quote(column))
            .arg(placeholder);
    return QStringLiteral("CAST(%1 AS text) IS NOT DISTINCT FROM CAST(?%2 AS text)")
        .arg(quote(column))
        .arg(placeholder);
}

// ---- other programs' writes --------------------------------------------------------------------------

bool PgBackend::watchChanges(std::function<void()> news) {
    news_ = std::move(news);
    if (!news_)
        return true; // still listening: nobody takes the news, so it is dropped as it comes
    if (!watching_) {
        watching_ = true;
        if (conn_)
            listen();
    }
    return true;
}

void PgBackend::listen() {
    if (!noticesChecked_) {
        noticesChecked_ = true;
        try {
            PgSchema::ensureNotices(*this);
        } catch (const DatabaseError& e) {
            // Not the tables' owner, say: the program works as before, only without live refresh.
            qWarning("%s (%s)", qUtf8Printable(e.message()), qUtf8Printable(e.details()));
        }
    }
    simple((QByteArray("LISTEN ") + NoticeChannel).constData());
}

int PgBackend::changeSocket() const {
    return watching_ && conn_ ? PQsocket(conn_) : -1;
}

void PgBackend::collectNotices(bool announce) {
    if (!conn_)
        return;
    const int self = PQbackendPID(conn_);
    bool heard = false;
    while (PGnotify* n = PQnotifies(conn_)) {
        // "table id kind"; this program's own writes are known to it already.
        const QList<QByteArray> parts = QByteArray(n->extra).split(' ');
        if (n->be_pid != self && news_ && parts.size() == 3) {
            BackendChange c;
            const TableDef* t = Schema::table(QString::fromUtf8(parts[0]));
            c.table = t ? t->name : QString::fromUtf8(parts[0]);
            c.id = parts[1].toLongLong();
            c.kind = parts[2] == "I"   ? BackendChange::Kind::Insert
                     : parts[2] == "D" ? BackendChange::Kind::Delete
                                       : BackendChange::Kind::Update;
            changes_ << c;
            heard = true;
        }
        PQfreemem(n);
    }
    if (heard && announce)
        news_();
}

QList<BackendChange> PgBackend::takeChanges() {
    if (conn_ && !inTransaction_) {
        // Reads what has come on the socket without waiting; a connection that ended meanwhile (server
        // restarted) is closed here, and the next action connects again.
        if (!PQconsumeInput(conn_) || PQstatus(conn_) == CONNECTION_BAD) {
            dropLost();
        } else {
            if (commitOwed_ && !PQisBusy(conn_))
                settle();          // its answer came: the socket is read up to the notices
            collectNotices(false); // being taken now: not announced again
        }
    }
    return std::exchange(changes_, {});
}
