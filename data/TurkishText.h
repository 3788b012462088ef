#pragma once

#include <QString>

namespace TurkishText {
// Case-folds under Turkish rules: İ and i fold to i, I and ı fold to ı, other letters by their Unicode case.
// Diacritics stay significant. Text is NFC-normalised first so that composed and decomposed input agree.
QString fold(const QString& text);
// The key a name is searched and listed by: fold(), with every letter of the Turkish alphabet (and the
// Latin letters it lacks) turned into a code that orders as the alphabet does: a â b c ç d e f g ğ h ı i î
// j k l m n o ö p q r s ş t u û ü v w x y z. Keys compare as bytes, so "Keçiboynuzu" lists before "Kekik"
// and "Çay" after every "C", while a prefix of a key is still the key of the typed prefix (one code per
// character): a typed "c" never finds "ç". Digits, spaces and signs keep their place before the letters.
QString searchKey(const QString& text);
// Upper-cases under Turkish rules (i -> İ, ı -> I).
QString upper(const QString& text);
// The exclusive upper bound of the folded keys that begin with foldedPrefix (for an index range scan).
QString prefixUpperBound(const QString& foldedPrefix);
} // namespace TurkishText
