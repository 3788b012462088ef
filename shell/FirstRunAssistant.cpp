/*
 * A dialog shown when the catalogue folder holds no catalogue. The first page chooses between a
 * new catalogue (empty or filled with sample data) and importing an old data file; the next page
 * asks for a user and password, or for the old file. The forward button acts on whichever page is
 * showing. While creating or importing, busy_ disables the controls and blocks cancel and close.
 * Success shows a message and accepts; failure shows an error and stays open.
 */
#include "FirstRunAssistant.h"

#include "DatabaseError.h"
#include "DemoCatalogue.h"
#include "Dialogs.h"
#include "JetImport.h"
#include "NewCatalogue.h"
#include "Pictures.h"
#include "UserRules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>

namespace {
// The rules speak in a sentence's middle ("kullanıcı adı boş olamaz."); a box starts with a capital.
QString sentence(const QString& text) {
    // The Turkish locale maps "i" to "İ". Only the first character changes: "parola boş..."
    // becomes "Parola boş...".
    return QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(text.left(1)) + text.mid(1);
}

// A table missing from the summary counts as 0 in the message.
qint64 rowsOf(const JetImportSummary& s, const char* table) {
    for (const auto& t : s.tables)
        if (t.name == QLatin1String(table))
            return t.rows;
    return 0;
}
} // namespace

FirstRunAssistant::FirstRunAssistant(const QString& folder, QWidget* parent)
    : QDialog(parent), folder_(folder) {
    Pictures::ensureLoaded();
    setupUi(this);
    Simge->setPixmap(QPixmap(QStringLiteral(":/pictures/kelvora-64.png")));
    QFont big = Baslik->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    Baslik->setFont(big);
    Aciklama->setText(QStringLiteral("Katalog klasörünüzde henüz bir katalog yok:\n%1\n\nNasıl başlamak "
                                     "istediğinizi seçin; katalog bu klasörde oluşturulur.")
                          .arg(QDir::toNativeSeparators(folder_)));
    // The progress bar is shown only during an import.
    Ilerleme->hide();
    connect(IleriButton, &QPushButton::clicked, this, &FirstRunAssistant::IleriButtonClick);
    connect(GeriButton, &QPushButton::clicked, this, &FirstRunAssistant::GeriButtonClick);
    connect(GozatButton, &QPushButton::clicked, this, &FirstRunAssistant::GozatButtonClick);
    connect(VazgecButton, &QPushButton::clicked, this, &FirstRunAssistant::reject);
    showPage(SecimSayfasi);
}

void FirstRunAssistant::showPage(QWidget* page) {
    Sayfalar->setCurrentWidget(page);
    // Back is disabled on the choice page; the forward button's label names what the current page
    // will do.
    GeriButton->setEnabled(page != SecimSayfasi);
    if (page == SecimSayfasi)
        IleriButton->setText(QStringLiteral("İ&leri >"));
    else if (page == KullaniciSayfasi)
        IleriButton->setText(QStringLiteral("&Oluştur"));
    else
        IleriButton->setText(QStringLiteral("&Aktar"));
    if (page == KullaniciSayfasi)
        KullaniciAdi->setFocus();
    else if (page == AktarmaSayfasi)
        EskiDosya->setFocus();
}

void FirstRunAssistant::IleriButtonClick() {
    // Ignored while busy. Any page other than the choice and user pages is taken as the import
    // page.
    if (busy_)
        return;
    QWidget* page = Sayfalar->currentWidget();
    if (page == SecimSayfasi)
        showPage(EskiVeri->isChecked() ? AktarmaSayfasi : KullaniciSayfasi);
    else if (page == KullaniciSayfasi)
        createCatalogue(OrnekKatalog->isChecked());
    else
        importOld();
}

void FirstRunAssistant::GeriButtonClick() {
    if (!busy_)
        showPage(SecimSayfasi);
}

void FirstRunAssistant::GozatButtonClick() {
    Dialogs::FileRequest r;
    r.caption = QStringLiteral("Eski programın DATA.tnv dosyasını seçin");
    r.directory =
        EskiDosya->text().isEmpty() ? QDir::homePath() : QFileInfo(EskiDosya->text()).absolutePath();
    r.filters = {QStringLiteral("Kelvora verisi (*.tnv)"), QStringLiteral("Bütün dosyalar (*)")};
    const QString file = Dialogs::instance().openFile(this, r);
    if (!file.isEmpty())
        EskiDosya->setText(QDir::toNativeSeparators(file));
}

// Cancel and Escape go through reject(); closeEvent covers the window's close button. Both are
// refused while busy.
void FirstRunAssistant::reject() {
    if (!busy_)
        QDialog::reject();
}

void FirstRunAssistant::closeEvent(QCloseEvent* e) {
    if (busy_)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void FirstRunAssistant::setBusy(bool busy) {
    // Qt stacks override cursors, so each setBusy(true) needs exactly one setBusy(false). Both
    // create and import call it on success and in every catch.
    busy_ = busy;
    for (QWidget* w : std::initializer_list<QWidget*>{Sayfalar, GeriButton, IleriButton, VazgecButton})
        w->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FirstRunAssistant::refuse(const QString& text) {
    Dialogs::error(this, Dialogs::applicationTitle(), text);
}

void FirstRunAssistant::done(const QString& text) {
    Dialogs::Message m;
    m.caption = Dialogs::applicationTitle();
    m.text = text;
    m.icon = Dialogs::Icon::Information;
    Dialogs::instance().message(this, m);
    accept();
}

// The name is checked first. Only when it passes are the passwords checked, in order: empty,
// mismatch, then the password rules. wrong is the field that gets focus.
bool FirstRunAssistant::checkUser() {
    const QString name = KullaniciAdi->text();
    QString problem = UserRules::nameProblem(name);
    QLineEdit* wrong = KullaniciAdi;
    if (problem.isEmpty()) {
        wrong = Parola;
        if (Parola->text().isEmpty())
            problem = QStringLiteral("parola boş olamaz: kataloğu yalnızca parolayı bilen açabilsin. "
                                     "Parolayı iki alana da yazın.");
        else if (Parola->text() != ParolaTekrar->text())
            problem = QStringLiteral("iki parola aynı değil. Parolayı iki alana da aynı yazın.");
        else
            problem = UserRules::passwordProblem(Parola->text());
    }
    if (problem.isEmpty())
        return true;
    refuse(sentence(problem));
    wrong->setFocus();
    return false;
}

void FirstRunAssistant::createCatalogue(bool demo) {
    if (!checkUser())
        return;
    const QString name = KullaniciAdi->text();
    const QString password = Parola->text();
    NewCatalogue::Options options;
    options.folder = folder_;
    DemoCatalogue::Counts counts;
    setBusy(true);
    try {
        // Sample data and the user are written inside create's callback on the database it passes.
        // counts is filled only for a sample catalogue.
        const NewCatalogue::Result r = NewCatalogue::create(options, [&](QSqlDatabase& db) {
            if (demo)
                counts = DemoCatalogue::fill(db);
            UserRules::insert(db, name, password);
        });
        setBusy(false);
        const QString what = demo ? QStringLiteral("Örnek katalog oluşturuldu (%1 bitki, %2 hastalık)")
                                        .arg(counts.plants)
                                        .arg(counts.diseases)
                                  : QStringLiteral("Boş katalog oluşturuldu");
        done(QStringLiteral("%1:\n%2\n\nŞimdi giriş penceresi açılacak: \"%3\" adını seçip parolanızı yazın.")
                 .arg(what, QDir::toNativeSeparators(r.path), name));
    } catch (const NewCatalogue::Refusal& e) {
        setBusy(false);
        refuse(sentence(e.message));
    } catch (const std::exception& e) {
        setBusy(false);
        QString text = exceptionMessage(e);
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        refuse(text + QStringLiteral(" Katalog oluşturulmadı, hiçbir dosya yazılmadı."));
    }
}

void FirstRunAssistant::importOld() {
    const QString source = QDir::fromNativeSeparators(EskiDosya->text().trimmed());
    if (source.isEmpty()) {
        refuse(QStringLiteral("Aktarılacak dosya seçilmedi. \"Gözat...\" düğmesiyle eski programın DATA.tnv "
                              "dosyasını seçin."));
        return;
    }
    // The import wants its folder to exist; one made here is removed again when the import fails.
    const bool made = !QFileInfo::exists(folder_);
    // made is true only if the folder did not exist. rmdir removes only an empty folder, so files
    // a failed import left keep it.
    if (made && !QDir().mkpath(folder_)) {
        refuse(QStringLiteral("%1 klasörü oluşturulamadı. Oraya yazma izniniz olduğunu denetleyin.")
                   .arg(QDir::toNativeSeparators(folder_)));
        return;
    }
    JetImportOptions options;
    options.source = source;
    options.directory = folder_;
    Ilerleme->setValue(0);
    Ilerleme->show();
    setBusy(true);
    try {
        const JetImportSummary s = JetImport::run(options, [this](const JetImportProgress& p) {
            Ilerleme->setFormat(p.table + QStringLiteral(": %p%"));
            // A whole percentage: 250 of 1000 gives 25; a total of 0 shows 0. processEvents
            // repaints the bar without letting user input in.
            Ilerleme->setValue(p.total > 0 ? int(p.done * 100 / p.total) : 0);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        setBusy(false);
        // Row counts are taken from the summary's users, diseases and plants tables.
        done(QStringLiteral("Eski programın verisi aktarıldı:\n%1\n\n%2 kullanıcı, %3 hastalık, %4 bitki "
                            "(%5 resimli). Eski dosyaya dokunulmadı.\n\nŞimdi giriş penceresi açılacak: "
                            "eski programdaki adınızı seçip eski parolanızı yazın.")
                 .arg(QDir::toNativeSeparators(s.target))
                 .arg(rowsOf(s, "Kullanici"))
                 .arg(rowsOf(s, "Hastalik"))
                 .arg(rowsOf(s, "Bitkiler"))
                 .arg(s.pictures));
    } catch (const std::exception& e) {
        setBusy(false);
        Ilerleme->hide();
        if (made)
            QDir().rmdir(folder_);
        refuse(exceptionMessage(e));
    }
}
