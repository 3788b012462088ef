// A second workstation for the server tests and benchmarks: its own process, connection and record set
// on a server catalogue's plants, driven by lines on stdin, one answer line each on stdout.
//   read ID              make plant ID current and start editing it          -> ok | missing
//   set FIELD TEXT...    write TEXT into FIELD of the edit buffer              -> ok
//   post                 save                          -> saved | changed F1,F2 | deleted | error TEXT
//   delete ID            delete plant ID                                       -> ok | missing
//   hammer N TAG FIRST LAST FIELD [MS]   N saves, each on a random plant of Ids FIRST..LAST appending
//                        " TAG:i" to FIELD as read, MS milliseconds after reading it (a user typing)
//                                                    -> landed L conflicts C errors E
//   quit
#include "Connection.h"
#include "DatabaseError.h"
#include "PgBackend.h"
#include "RecordSet.h"
#include "SaveConflict.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {
void say(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

QString saved(RecordSet& rs) {
    try {
        rs.post();
        return QStringLiteral("saved");
    } catch (const SaveConflict& c) {
        if (c.kind() == SaveConflict::Kind::Deleted)
            return QStringLiteral("deleted");
        QStringList fields;
        for (const FieldConflict& f : c.fields())
            fields << f.field;
        return QStringLiteral("changed ") + fields.join(QLatin1Char(','));
    } catch (const DatabaseError& e) {
        return QStringLiteral("error ") + e.message();
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvora_pgdesk CONNINFO\n");
        return 2;
    }
    Connection connection;
    RecordSet rs(connection);
    try {
        auto backend = std::make_unique<PgBackend>(QString::fromUtf8(argv[1]));
        backend->open();
        connection.open(std::move(backend));
        rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        rs.open();
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QString line = QString::fromStdString(raw);
        const QStringList w = line.split(QLatin1Char(' '));
        const QString& verb = w.value(0);
        try {
            if (verb == QLatin1String("quit"))
                break;
            if (verb == QLatin1String("read") || verb == QLatin1String("delete")) {
                if (rs.isEditing())
                    rs.cancel();
                if (!rs.locate(QStringLiteral("Id"), w.value(1).toLongLong())) {
                    say(QStringLiteral("missing"));
                    continue;
                }
                if (verb == QLatin1String("read"))
                    rs.edit();
                else
                    rs.deleteRecord();
                say(QStringLiteral("ok"));
            } else if (verb == QLatin1String("set")) {
                rs.setValue(w.value(1), line.section(QLatin1Char(' '), 2));
                say(QStringLiteral("ok"));
            } else if (verb == QLatin1String("post")) {
                say(saved(rs));
            } else if (verb == QLatin1String("hammer")) {
                const int n = w.value(1).toInt();
                const QString tag = w.value(2), field = w.value(5);
                const qint64 first = w.value(3).toLongLong(), last = w.value(4).toLongLong();
                const int think = w.value(6).toInt();
                int landed = 0, conflicts = 0, errors = 0;
                for (int i = 0; i < n; ++i) {
                    if (rs.isEditing())
                        rs.cancel();
                    const qint64 id = first + QRandomGenerator::global()->bounded(last - first + 1);
                    if (!rs.locate(QStringLiteral("Id"), id)) {
                        ++errors;
                        continue;
                    }
                    rs.edit();
                    if (think > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(think));
                    rs.setValue(field, rs.asString(field) + QStringLiteral(" %1:%2").arg(tag).arg(i));
                    const QString outcome = saved(rs);
                    if (outcome == QLatin1String("saved"))
                        ++landed;
                    else if (outcome.startsWith(QLatin1String("changed")))
                        ++conflicts;
                    else
                        ++errors;
                }
                say(QStringLiteral("landed %1 conflicts %2 errors %3")
                        .arg(landed)
                        .arg(conflicts)
                        .arg(errors));
            } else {
                say(QStringLiteral("error unknown command"));
            }
        } catch (const DatabaseError& e) {
            say(QStringLiteral("error ") + e.message());
        }
    }
    return 0;
}
