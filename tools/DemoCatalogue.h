#pragma once

#include <QSqlDatabase>
#include <span>

// The demo catalogue of `kelvora-db demo`: real medicinal plants and common complaints, written for this
// program in careful Turkish. Texts are UTF-8 literals; field names follow the catalogue's tables.
struct DemoPlant {
    const char* genelAdi;
    const char* latinceAdi;
    const char* yerelAdi;
    const char* bilesenleri; // tab "Özellikleri"
    const char* faydalari;   // tab "Endiksiyonları - Faydaları"
    const char* kullanilis;  // tab "Hazırlanışı"
    const char* ohastalik;   // tab "Önerilen Hastalıklar"
    const char* toplamaYeri; // tab "Toplama Zamanı ve Bulunduğu Yerler"
    const char* notlar;
};

struct DemoDisease {
    const char* genelAdi;
    const char* latinceAdi;
    const char* formuller; // tab "TANIMI - MAKALELER"
    const char* hSekli;    // tab "FAYDALI DROGLAR - FORMÜLLER"
    const char* uSekli;    // tab "UYARILAR"
    const char* uyari;     // tab "NOTLAR"
};

namespace DemoCatalogue {
// In Turkish alphabetical order, so that the catalogue's Id order reads like an index.
std::span<const DemoPlant> plantsAtoK(); // DemoPlantsAtoK.cpp
std::span<const DemoPlant> plantsKtoZ(); // DemoPlantsKtoZ.cpp
std::span<const DemoDisease> diseases(); // DemoDiseases.cpp

struct Counts {
    int plants = 0;
    int diseases = 0;
    int pictures = 0;
};

// Inserts every plant (with its drawn picture where it has one) and every disease into an empty
// catalogue, with their search keys. Throws DatabaseError.
Counts fill(QSqlDatabase& db);
} // namespace DemoCatalogue
