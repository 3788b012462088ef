#pragma once

#include "PasswordHash.h"

#include <QString>
#include <QVariantMap>

// The values of the records the catalogue fixtures add most, the same for DATA.tnv (TestCatalogue) and a
// server (ServerCatalogue).
namespace CatalogueRecords {
inline QVariantMap plant(const QString& genelAdi, const QString& latinceAdi, const QString& yerelAdi) {
    return {{QStringLiteral("GenelAdi"), genelAdi},
            {QStringLiteral("LatinceAdi"), latinceAdi},
            {QStringLiteral("YerelAdi"), yerelAdi}};
}

inline QVariantMap disease(const QString& genelAdi, const QString& latinceAdi) {
    return {{QStringLiteral("GenelAdi"), genelAdi}, {QStringLiteral("LatinceAdi"), latinceAdi}};
}

inline QVariantMap user(const QString& name, const QString& password) { // stored hashed
    return {{QStringLiteral("User"), name}, {QStringLiteral("Pass"), PasswordHash::hash(password)}};
}
} // namespace CatalogueRecords
