// kelvora-db pdf: a catalogue (or a search's matches) through its report template into a PDF file, with
// the same walk and pages as the program's print preview, and no window.
#include "Commands.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "NewCatalogue.h"
#include "RecordSet.h"
#include "ReportBuilder.h"
#include "ReportOutput.h"
#include "ReportTemplate.h"
#include "Schema.h"

#include <QFileInfo>

namespace {
using NewCatalogue::Refusal;

// Shown after every argument refusal made by badArguments.
const char Usage[] =
    "Kullanım: kelvora-db pdf diseases|plants ÇIKTI.pdf [--template DOSYA] [--search ALAN=ÖNEK]\n"
    "\n"
    "Bulunulan klasördeki DATA.tnv'den (Sunucu.ini varsa gösterdiği sunucudan) hastalıkları\n"
    "(diseases) ya da bitkileri (plants) raporlarının şablonuyla PDF dosyasına yazar. Şablon\n"
    "verilmezse bulunulan klasördeki Hasta.frf ya da Bitki.frf kullanılır. --search yalnızca adı\n"
    "ÖNEK ile başlayan kayıtları yazar (ör. --search GenelAdi=ada).\n";

// Pairs the table name, read as Latin-1, with the report title, read as UTF-8 because of its
// Turkish letters.
struct Catalogue {
    const char* table;
    const char* title;
};

// Always throws, so after the catalogue if/else chain 'which' is known to be set.
[[noreturn]] void badArguments(const QString& message) {
    throw Refusal{message + QStringLiteral("\n\n") + QString::fromUtf8(Usage), NewCatalogue::BadArguments};
}
} // namespace

int cmdPdf(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("pdf"), io, [&] {
        QStringList positional;
        QString templateFile, search;
        // An option's value is consumed with ++i. The value is not checked, so "--template --x"
        // takes "--x" as the file name.
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (a == QLatin1String("--template") || a == QLatin1String("--search")) {
                if (i + 1 >= args.size())
                    badArguments(QStringLiteral("%1 bir değer ister").arg(a));
                (a == QLatin1String("--template") ? templateFile : search) = args[++i];
            } else if (a.startsWith(QLatin1String("--"))) {
                badArguments(QStringLiteral("bilinmeyen seçenek: %1").arg(a));
            } else {
                positional << a;
            }
        }
        // Exactly two positional arguments are needed, the catalogue name and the output file;
        // options may stand anywhere among them.
        if (positional.size() != 2)
            badArguments(QStringLiteral("katalog ve çıktı dosyası verilmeli"));
        Catalogue which{};
        if (positional[0] == QLatin1String("diseases"))
            which = {"Hastalik", "Hastalıklar"};
        else if (positional[0] == QLatin1String("plants"))
            which = {"Bitkiler", "Bitkiler"};
        else
            badArguments(QStringLiteral("katalog \"diseases\" ya da \"plants\" olmalı, \"%1\" değil")
                             .arg(positional[0]));
        const QString table = QString::fromLatin1(which.table);
        const QString title = QString::fromUtf8(which.title);
        const QString out = positional[1];

        if (templateFile.isEmpty())
            templateFile = ReportTemplate::defaultFileName(table);
        // Existence is checked before readFile, so a missing template gets this hint and not a
        // read error.
        if (!QFileInfo::exists(templateFile))
            throw Refusal{QStringLiteral("şablon dosyası %1 bulunamadı. Şablonu --template ile verin ya da "
                                         "programın rapor tasarımcısında kaydedin")
                              .arg(templateFile)};
        const ReportTemplate tmpl = ReportTemplate::readFile(templateFile);
        if (!tmpl.hasPage())
            throw Refusal{QStringLiteral("şablon %1 boş; yazılacak sayfa yok").arg(templateFile)};

        Connection connection;
        RecordSet rs(connection);
        if (search.isEmpty()) {
            rs.setSql(QStringLiteral("SELECT * FROM ") + table);
        } else {
            // eq is -1 when there is no '=' and 0 when the field is empty ("=ada"); both are
            // refused. For "GenelAdi=ada", eq is 8, the field is "GenelAdi" and the prefix is
            // "ada".
            const qsizetype eq = search.indexOf(QLatin1Char('='));
            if (eq <= 0)
                badArguments(QStringLiteral("--search ALAN=ÖNEK biçiminde olmalı (ör. GenelAdi=ada)"));
            const QString field = search.left(eq).trimmed();
            const TableDef* def = Schema::table(table);
            // The field name goes into the SQL text, so it must first match one of the table's
            // searchFields, ignoring case. Only the prefix is bound as a parameter.
            if (!def->searchFields.contains(field, Qt::CaseInsensitive))
                badArguments(QStringLiteral("%1 alanında arama yapılamaz; aranabilecek alanlar: %2")
                                 .arg(field, def->searchFields.join(QStringLiteral(", "))));
            // The search as the search windows write it: the prefix is a bound parameter, never SQL.
            rs.setSql(QStringLiteral("SELECT * FROM %1 WHERE %2 LIKE ? || '%'").arg(table, field),
                      {search.mid(eq + 1)});
        }
        rs.open();

        // A report error comes back in result.error, not as an exception, so it is turned into a
        // DatabaseError here.
        ReportBuilder::Result result = ReportBuilder::run(tmpl, rs, title);
        if (!result.error.isEmpty())
            throw DatabaseError(result.error);
        // Every page is laid out before the file is touched: a record that cannot be printed whole
        // refuses the whole PDF rather than leave it out quietly.
        ReportOutput::exportPdf(*result.pages, out, title, [&](const ReportPages& pages) {
            // The callback gets every laid-out page. Any problem refuses the whole file, giving
            // the total count and the first five problems.
            const QStringList problems = pages.problems();
            if (!problems.isEmpty())
                throw Refusal{QStringLiteral("%1 yazılmadı; %2 kayıt yazdırılamazdı:\n  %3")
                                  .arg(out)
                                  .arg(problems.size())
                                  .arg(problems.mid(0, 5).join(QStringLiteral("\n  ")))};
        });
        // The record and page counts come from the same laid-out pages that were written to the
        // PDF.
        io.out << QStringLiteral("%1 yazıldı: %2 kayıt, %3 sayfa.\n")
                      .arg(out)
                      .arg(result.pages->recordCount())
                      .arg(result.pages->pageCount());
        return int(NewCatalogue::Ok);
    });
}
