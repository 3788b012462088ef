#include "Forms.h"

#include "Bbilgi2.h"
#include "Bbul.h"
#include "Hbilgi.h"
#include "Hbul.h"
#include "Menuler.h"
#include "Resim.h"
#include "Unit3.h"
#include "Unit4.h"
#include "about.h"

#include "Dialogs.h"
#include "Fonts.h"
#include "Guard.h"
#include "PgBackend.h"

TGiris1* Giris1 = nullptr;
TBBilgi1* BBilgi1 = nullptr;
TMenuler1* Menuler1 = nullptr;
TAyarForm4* AyarForm4 = nullptr;
THBilgi1* HBilgi1 = nullptr;
TAboutBox* AboutBox = nullptr;
THBul1* HBul1 = nullptr;
TBBul1* BBul1 = nullptr;
TResim1* Resim1 = nullptr;

namespace {
// A window whose construction throws is still needed by the others: the failure is shown and creation
// goes on. Each window guards its own creation steps, so this catches only what escapes them.
template <class T> T* makeForm() {
    T* form = nullptr;
    guarded([&] { form = new T(); });
    return form;
}
} // namespace

void Forms::create() {
    Fonts::installSubstitutes();
    // A catalogue on a server whose password libpq's own sources do not give asks for it, before the
    // login window's connection opens.
    PgBackend::setPasswordPrompt(&Dialogs::serverPassword);
    Giris1 = makeForm<TGiris1>();
    BBilgi1 = makeForm<TBBilgi1>();
    Menuler1 = makeForm<TMenuler1>();
    AyarForm4 = makeForm<TAyarForm4>();
    HBilgi1 = makeForm<THBilgi1>();
    AboutBox = makeForm<TAboutBox>();
    HBul1 = makeForm<THBul1>();
    BBul1 = makeForm<TBBul1>();
    Resim1 = makeForm<TResim1>();
}

void Forms::showMainWindow() {
    if (Giris1)
        Giris1->show();
}

void Forms::destroy() {
    delete Resim1;
    Resim1 = nullptr;
    delete BBul1;
    BBul1 = nullptr;
    delete HBul1;
    HBul1 = nullptr;
    delete AboutBox;
    AboutBox = nullptr;
    delete HBilgi1;
    HBilgi1 = nullptr;
    delete AyarForm4;
    AyarForm4 = nullptr;
    delete Menuler1;
    Menuler1 = nullptr;
    delete BBilgi1;
    BBilgi1 = nullptr;
    delete Giris1;
    Giris1 = nullptr;
}
