// kelvora-db generate: a large made-up catalogue, for benchmarks and for trying the program at scale.
#include "Commands.h"

#include "NewCatalogue.h"
#include "ServerSettings.h"
#include "SyntheticCatalogue.h"

#include <QElapsedTimer>
#include <limits>

namespace {
using NewCatalogue::Refusal;

constexpr qint64 MaxRows = 100'000'000; // far beyond any real catalogue; stops a typo filling the disk

// Shown on its own for --help, and after the reason in every argument refusal built by
// badArgument.
const char usageText[] = "Kullanım: kelvora-db generate --plants N --diseases M [--pictures] [--no-memos] "
                         "[--seed S] [KLASÖR]";

// Builds the refusal, but does not throw it; callers write "throw badArgument(...)". The reason is
// followed by ". " and the usage line.
Refusal badArgument(const QString& why) {
    return Refusal{why + QStringLiteral(". ") + QString::fromUtf8(usageText), NewCatalogue::BadArguments};
}

// Reads the value that follows the option at args[i] and moves i onto that value, so the caller's
// loop continues after it. The value must parse as a whole integer from 0 to max inclusive:
// "--plants 5x" and "--plants -3" are refused, and "--plants" as the last argument is refused as
// lacking a number.
qint64 number(const QStringList& args, qsizetype& i, qint64 max) {
    const QString option = args[i];
    if (i + 1 >= args.size())
        throw badArgument(QStringLiteral("%1 bir sayı bekliyor").arg(option));
    bool ok = false;
    const qint64 n = args[++i].toLongLong(&ok);
    if (!ok || n < 0 || n > max)
        throw badArgument(QStringLiteral("%1 için geçersiz sayı: %2 (0 ile %3 arasında bir tam sayı verin)")
                              .arg(option, args[i])
                              .arg(max));
    return n;
}
} // namespace

int cmdGenerate(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("generate"), io, [&] {
        SyntheticCatalogue::Options o;
        QStringList positional;
        bool plantsGiven = false, diseasesGiven = false;
        // An index loop, not range-for, because number() moves i past each option's value.
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
                io.out << usageText << "\n"
                       << "Deneme için, uydurma adlar ve metinlerle büyük bir katalog (DATA.tnv) oluşturur.\n"
                          "  --pictures   her bitkiye küçük bir resim ekler\n"
                          "  --no-memos   uzun metin alanlarını boş bırakır (yalnız adlar)\n"
                          "  --seed S     aynı S aynı kataloğu verir\n";
                // Help returns 0 at once, before the check that --plants and --diseases were both
                // given.
                return 0;
            }
            if (a == QLatin1String("--plants")) {
                o.plants = number(args, i, MaxRows);
                plantsGiven = true;
            } else if (a == QLatin1String("--diseases")) {
                o.diseases = number(args, i, MaxRows);
                diseasesGiven = true;
            } else if (a == QLatin1String("--pictures")) {
                o.pictures = true;
            } else if (a == QLatin1String("--no-memos")) {
                o.memos = false;
            } else if (a == QLatin1String("--seed")) {
                // The bound is qint64's maximum, so the value converted to quint64 is never
                // negative; seeds above that bound cannot be given.
                o.seed = quint64(number(args, i, std::numeric_limits<qint64>::max()));
            } else if (a.startsWith(QLatin1Char('-'))) {
                throw badArgument(QStringLiteral("bilinmeyen seçenek: %1").arg(a));
            } else {
                positional << a;
            }
        }
        // A count of zero still counts as given: "--plants 0 --diseases 0" passes this check.
        if (!plantsGiven || !diseasesGiven)
            throw badArgument(QStringLiteral("--plants ve --diseases ikisi de gerekli"));
        if (positional.size() > 1)
            throw badArgument(QStringLiteral("en çok bir klasör verilebilir"));

        NewCatalogue::Options options;
        options.folder = NewCatalogue::folderArgument(QStringLiteral("generate"), positional);
        // An empty folder means the current directory for the Sunucu.ini check. The refusal comes
        // before anything is created.
        if (ServerSettings::present(options.folder.isEmpty() ? QStringLiteral(".") : options.folder))
            throw Refusal{QStringLiteral(
                "generate deneme kataloğunu yalnızca yeni bir DATA.tnv olarak oluşturur, sunucudaki kataloğa "
                "yazmaz; bu klasör bir sunucu kataloğu kullanıyor (Sunucu.ini). Deneme kataloğunu boş bir "
                "klasörde oluşturup gerekirse \"kelvora-db push KLASÖR --server BAĞLANTI\" ile boş bir "
                "sunucu kataloğuna kopyalayın.")};
        options.bulk = true;
        // The timer covers create(), the fill and the report templates, so the printed seconds are
        // the whole generation.
        QElapsedTimer clock;
        clock.start();
        SyntheticCatalogue::Counts counts;
        // The fill lambda runs inside create() and writes 'counts' by reference, so the counts are
        // read only after create() returns.
        const NewCatalogue::Result r = NewCatalogue::create(
            options, [&](QSqlDatabase& db) { counts = SyntheticCatalogue::fill(db, o); });
        // Stale temporary files found by create() are reported before the success line.
        NewCatalogue::reportStale(io, QStringLiteral("generate"), r);
        io.out << "Deneme kataloğu oluşturuldu: " << r.path << "\n"
               << "  " << counts.plants << " bitki (" << counts.pictures << " tanesi resimli), "
               << counts.diseases << " hastalık, " << QString::number(clock.elapsed() / 1000.0, 'f', 1)
               << " sn\n";
        if (!r.templatesWritten.isEmpty())
            io.out << "  Rapor şablonları yazıldı: " << r.templatesWritten.join(QStringLiteral(", ")) << "\n";
        return 0;
    });
}
