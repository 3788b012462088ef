#include "PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A port no one listens on now, on 127.0.0.1 (the kernel picks it; a race with another program is
// possible, so start() tries again on a bind failure).
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

QString shellQuote(const QString& s) {
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}
} // namespace

QString PgCluster::binDir() {
    QProcess p;
    p.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    QStringList candidates;
    if (p.waitForFinished(10000) && p.exitCode() == 0)
        candidates << QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    candidates << QStringLiteral("/usr/lib/postgresql/15/bin");
    // pg_config comes with libpq-dev and may name a folder without the server programs.
    for (const QString& d : candidates)
        if (QFileInfo(QDir(d).filePath(QStringLiteral("initdb"))).isExecutable() &&
            QFileInfo(QDir(d).filePath(QStringLiteral("pg_ctl"))).isExecutable())
            return d;
    return {};
}

bool PgCluster::binariesPresent() {
    static const bool present = !binDir().isEmpty();
    return present;
}

PgCluster& PgCluster::shared() {
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster() {
    start();
}

PgCluster::~PgCluster() {
    stop();
}

// Runs a server program from the bin folder, as the server's user when this program is root.
bool PgCluster::tool(const QString& program, const QStringList& args, QString* output) {
    QString exe = QDir(binDir()).filePath(program);
    QStringList all = args;
    if (!runAs_.isEmpty()) {
        all.prepend(exe);
        all = QStringList{QStringLiteral("-u"), runAs_, QStringLiteral("--")} + all;
        exe = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_->path()); // the server's user may not enter the test's own folder
    p.start(exe, all);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    if (!ok)
        error_ = QStringLiteral("%1 failed: %2 %3").arg(program, p.errorString(), text.right(2000));
    return ok;
}

void PgCluster::start() {
    if (!binariesPresent()) {
        error_ = QStringLiteral("PostgreSQL server programs not found");
        return;
    }
    if (::geteuid() == 0) {
        // initdb refuses root; the postgresql package creates this user.
        if (!::getpwnam("postgres")) {
            error_ = QStringLiteral("running as root and there is no 'postgres' system user to run the "
                                    "server as; install the postgresql package");
            return;
        }
        runAs_ = QStringLiteral("postgres");
    }
    // The server's user must reach the folder: under root a private TMPDIR (below /root) would not do.
    const QString parent = runAs_.isEmpty() ? QDir::tempPath() : QStringLiteral("/tmp");
    dir_ = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("kelvora-pg-XXXXXX")));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no temporary folder: %1").arg(dir_->errorString());
        return;
    }
    if (!runAs_.isEmpty()) {
        const passwd* pw = ::getpwnam(qPrintable(runAs_));
        if (::chown(QFile::encodeName(dir_->path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            error_ = QStringLiteral("cannot hand %1 to %2").arg(dir_->path(), runAs_);
            return;
        }
    }
    const QString data = dir_->filePath(QStringLiteral("data"));
    if (!tool(QStringLiteral("initdb"),
              {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser(), QStringLiteral("--auth=trust"),
               QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
               QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")}))
        return;
    startWatchdog();
    // Everyone is trusted but one role, which must give its password; the first matching line wins.
    QFile hba(QDir(data).filePath(QStringLiteral("pg_hba.conf")));
    if (!hba.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read %1").arg(hba.fileName());
        return;
    }
    const QByteArray rules = hba.readAll();
    hba.close();
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("cannot write %1").arg(hba.fileName());
        return;
    }
    hba.write("host all " + passwordUser().toUtf8() + " 127.0.0.1/32 scram-sha-256\n" + rules);
    hba.close();
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freePort();
        // Settings for a server that is thrown away: nothing needs to survive a crash, so no syncs.
        QFile conf(QDir(data).filePath(QStringLiteral("postgresql.auto.conf")));
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error_ = QStringLiteral("cannot write %1").arg(conf.fileName());
            return;
        }
        conf.write(
            QStringLiteral("listen_addresses = '127.0.0.1'\nport = %1\nunix_socket_directories = '%2'\n"
                           "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                           "shared_buffers = 16MB\nmax_connections = 40\nmax_wal_senders = 0\n"
                           "wal_level = minimal\nautovacuum = off\n"
                           // containers give /dev/shm little room; nothing here needs parallel query
                           "dynamic_shared_memory_type = mmap\nmax_parallel_workers_per_gather = 0\n")
                .arg(port_)
                .arg(dir_->path())
                .toUtf8());
        conf.close();
        if (tool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-l"),
                  dir_->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("60"), QStringLiteral("start")})) {
            running_ = true;
            error_.clear();
            if (!run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(passwordUser(), password())))
                error_ = QStringLiteral("cannot create the password role: ") + error_;
            return;
        }
        QFile log(dir_->filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            error_ += QStringLiteral("\nserver log: ") + QString::fromLocal8Bit(log.readAll().right(2000));
    }
}

// Removes the cluster when this program dies without running its destructors (crash, kill): a small
// shell polls for the program's end and then stops the server and removes the folder. After a normal
// end the folder is gone already and it simply ends.
void PgCluster::startWatchdog() {
    const QString data = dir_->filePath(QStringLiteral("data"));
    QString ctl = shellQuote(QDir(binDir()).filePath(QStringLiteral("pg_ctl"))) +
                  QStringLiteral(" -D %1 -m immediate -w stop").arg(shellQuote(data));
    if (!runAs_.isEmpty())
        ctl = QStringLiteral("runuser -u %1 -- ").arg(runAs_) + ctl;
    // Its own output goes nowhere: a test runner waits for every holder of the test's output to close it.
    const QString script =
        QStringLiteral(
            "exec </dev/null >/dev/null 2>&1; while kill -0 %1 2>/dev/null && [ -d %2 ]; do sleep 1; done; "
            "if [ -d %2 ]; then %3 >/dev/null 2>&1; rm -rf %4; fi")
            .arg(QCoreApplication::applicationPid())
            .arg(shellQuote(data), ctl, shellQuote(dir_->path()));
    QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, QStringLiteral("/"));
}

void PgCluster::stop() {
    if (!dir_)
        return;
    if (running_)
        tool(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")), QStringLiteral("-m"),
              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = false;
    dir_.reset(); // removes the folder
}

QString PgCluster::conninfo(const QString& database) const {
    return QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3 connect_timeout=10")
        .arg(port_)
        .arg(superuser(), database);
}

bool PgCluster::run(const QString& sql, const QString& database) {
    PGconn* c = PQconnectdb(conninfo(database).toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    if (!ok)
        error_ = QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return ok;
}

QString PgCluster::freshDatabase(const QString& templateName) {
    const QString name = QStringLiteral("kelvora_%1").arg(++databases_);
    if (!run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8'").arg(name, templateName)))
        return {};
    return conninfo(name);
}
