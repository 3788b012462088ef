// A process saving through record sets in a loop is killed at random points, dozens of times: the file
// stays sound (integrity check) and every save that returned is there, with its search key. The same
// test binary is the saving child (run with --saver FOLDER).
#include "Connection.h"
#include "RecordSet.h"
#include "TestCatalogue.h"
#include "TurkishText.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <cstdio>

namespace {
// Appends a plant and renames the first one, alternately; prints "new ID NAME" or "renamed NAME" only once
// the save has returned.
int saver(const QString& folder, int run) {
    Connection connection(QStringLiteral("saver"), folder + QStringLiteral("/DATA.tnv"));
    RecordSet plants(connection);
    plants.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    plants.open();
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("Kayıt %1 %2 ığüşöç")
                                 .arg(run, 3, 10, QLatin1Char('0'))
                                 .arg(n, 9, 10, QLatin1Char('0'));
        if (n % 2 == 0) {
            plants.append();
            plants.setValue(QStringLiteral("GenelAdi"), name);
            plants.setValue(QStringLiteral("Faydalari"), QString(2000 + n % 5000, QLatin1Char('f')));
            plants.post();
            std::printf("new %lld %s\n", plants.value(QStringLiteral("Id")).toLongLong(), qPrintable(name));
        } else {
            plants.first();
            plants.edit();
            plants.setValue(QStringLiteral("GenelAdi"), name);
            plants.post();
            std::printf("renamed %s\n", qPrintable(name));
        }
        std::fflush(stdout);
    }
}
} // namespace

class TestDurability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAtRandomPoints() {
        TestCatalogue cat(false);
        cat.plant(QStringLiteral("İlk"));
        QSqlQuery(cat.db()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        cat.db().close(); // only the child writes

        auto* random = QRandomGenerator::global();
        int saves = 0;
        QString lastName = QStringLiteral("Kayıt");
        QList<std::pair<qint64, QString>> added;
        const int runs = 24;
        // On a loaded machine a child may be killed before it saves at all: more runs, until enough saves
        // have returned to test anything.
        int run = 0;
        for (; run < runs || (saves <= runs && run < 10 * runs); ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--saver"), cat.dir(), QString::number(run)});
            QVERIFY(child.waitForStarted());
            QTest::qWait(40 + static_cast<int>(random->bounded(160)));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                const QString l = QString::fromUtf8(line);
                if (l.startsWith(QLatin1String("new "))) {
                    const qsizetype space = l.indexOf(QLatin1Char(' '), 4);
                    added.append({l.mid(4, space - 4).toLongLong(), l.mid(space + 1)});
                    ++saves;
                } else if (l.startsWith(QLatin1String("renamed "))) {
                    lastName = l.mid(8);
                    ++saves;
                }
            }
        }
        QVERIFY2(saves > runs, "the child saved too little to test anything");

        QVERIFY(cat.db().open());
        QSqlQuery q(cat.db());
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        for (const auto& [id, name] : added) {
            QCOMPARE(cat.value(QStringLiteral("Bitkiler"), id, QStringLiteral("GenelAdi")).toString(), name);
            QCOMPARE(cat.value(QStringLiteral("BitkilerArama"), id, QStringLiteral("GenelAdi")).toString(),
                     TurkishText::searchKey(name));
        }
        // The last rename that returned is there, or one the killed child had begun after it.
        const QString first = cat.value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString();
        // Names sort by run and step: the last rename that returned is there, or a later one the killed child
        // committed before it could print it.
        QVERIFY2(first >= lastName, qPrintable(first + QStringLiteral(" / ") + lastName));
        qInfo("%d saves returned in %d killed runs", saves, run);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--saver") == 0) {
        QCoreApplication app(argc, argv);
        return saver(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestDurability t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_durability.moc"
