/*
 * Fills an empty catalogue with the demo plants and diseases. Each record is inserted with a
 * prepared statement, and its texts are then passed to DerivedKeys under the new row's Id so that
 * its search keys are written too. Plant pictures come from DemoPictures, looked up by common
 * name; a plant without one gets a NULL picture. A failed insert throws DatabaseError naming the
 * record, which stops the fill part-way through.
 */
#include "DemoCatalogue.h"

#include "DatabaseError.h"
#include "DemoPictures.h"
#include "DerivedKeys.h"
#include "Schema.h"
#include "SqliteBackend.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
QString utf8(const char* s) {
    return QString::fromUtf8(s);
}

// Executes the statement with the values already bound; what names the record, so the error
// message says which one failed.
void run(QSqlQuery& q, const QString& what) {
    if (!q.exec())
        throw DatabaseError(
            QStringLiteral("Örnek katalog yazılamadı (%1): %2").arg(what, q.lastError().text()));
}

int insertPlants(QSqlDatabase& db, std::span<const DemoPlant> plants) {
    QSqlQuery q(db);
    // Prepared once and reused for every plant; addBindValue fills placeholders by position, so
    // the ten binds below must follow this column order.
    q.prepare(QStringLiteral("INSERT INTO Bitkiler (GenelAdi, LatinceAdi, YerelAdi, Bilesenleri, Faydalari, "
                             "Kullanilis, Ohastalik, ToplamaYeri, Resim, Notlar) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int pictures = 0;
    for (const DemoPlant& p : plants) {
        const QString name = utf8(p.genelAdi), latin = utf8(p.latinceAdi), local = utf8(p.yerelAdi);
        const QByteArray picture = DemoPictures::forDemoPlant(name, latin);
        q.addBindValue(name);
        q.addBindValue(latin);
        q.addBindValue(local);
        q.addBindValue(utf8(p.bilesenleri));
        q.addBindValue(utf8(p.faydalari));
        q.addBindValue(utf8(p.kullanilis));
        q.addBindValue(utf8(p.ohastalik));
        q.addBindValue(utf8(p.toplamaYeri));
        // No picture is NULL, not an empty blob: the picture box shows nothing for it.
        q.addBindValue(picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(picture));
        q.addBindValue(utf8(p.notlar));
        run(q, name);
        SqliteBackend backend(Schema::handle(db));
        // Uses the Id of the row just inserted, so it must come after run(); the nine texts are
        // the row's text columns in statement order, leaving out the picture.
        DerivedKeys(backend, Schema::plants())
            .writeTexts(q.lastInsertId().toLongLong(),
                        {name, latin, local, utf8(p.bilesenleri), utf8(p.faydalari), utf8(p.kullanilis),
                         utf8(p.ohastalik), utf8(p.toplamaYeri), utf8(p.notlar)});
        pictures += picture.isEmpty() ? 0 : 1;
    }
    return pictures;
}
} // namespace

DemoCatalogue::Counts DemoCatalogue::fill(QSqlDatabase& db) {
    Counts counts;
    counts.pictures = insertPlants(db, plantsAtoK()) + insertPlants(db, plantsKtoZ());
    // Counted from the tables rather than from the inserts; any failed insert throws before this
    // line, so the two counts agree.
    counts.plants = int(plantsAtoK().size() + plantsKtoZ().size());

    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Hastalik (GenelAdi, LatinceAdi, Formuller, HSekli, Usekli, Uyari) "
                             "VALUES (?, ?, ?, ?, ?, ?)"));
    for (const DemoDisease& d : diseases()) {
        const QString name = utf8(d.genelAdi), latin = utf8(d.latinceAdi);
        q.addBindValue(name);
        q.addBindValue(latin);
        q.addBindValue(utf8(d.formuller));
        q.addBindValue(utf8(d.hSekli));
        q.addBindValue(utf8(d.uSekli));
        q.addBindValue(utf8(d.uyari));
        run(q, name);
        SqliteBackend backend(Schema::handle(db));
        // Six texts: the disease's columns in the order of the INSERT.
        DerivedKeys(backend, Schema::diseases())
            .writeTexts(q.lastInsertId().toLongLong(),
                        {name, latin, utf8(d.formuller), utf8(d.hSekli), utf8(d.uSekli), utf8(d.uyari)});
        ++counts.diseases;
    }
    return counts;
}
