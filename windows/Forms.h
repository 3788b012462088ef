#pragma once

// The nine windows of the program, created once at start-up in this order and reachable from every
// other window through these references until the program ends.
class TGiris1;
class TBBilgi1;
class TMenuler1;
class TAyarForm4;
class THBilgi1;
class TAboutBox;
class THBul1;
class TBBul1;
class TResim1;

extern TGiris1* Giris1;
extern TBBilgi1* BBilgi1;
extern TMenuler1* Menuler1;
extern TAyarForm4* AyarForm4;
extern THBilgi1* HBilgi1;
extern TAboutBox* AboutBox;
extern THBul1* HBul1;
extern TBBul1* BBul1;
extern TResim1* Resim1;

namespace Forms {
// Creates the nine windows in their fixed order; a failure while one is created is shown and creation
// goes on. Only the login window is shown afterwards (by the caller).
void create();
// Shows the login window, the program's main window; the others stay hidden until asked for.
void showMainWindow();
// Releases them in reverse order and clears the references.
void destroy();
} // namespace Forms
