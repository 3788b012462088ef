#pragma once

#include <QString>

namespace TurkishText {
// Case-folds under Turkish rules: İ and i fold to i, I and ı fold to ı, other letters by their Unicode case.
// Diacritics stay significant. Text is NFC-normalised first so that composed and decomposed input agree.
QString fold(const QString& text);
// Upper-cases under Turkish rules (i -> İ, ı -> I).
QString upper(const QString& text);
// The exclusive upper bound of the folded keys that begin with foldedPrefix (for an index range scan).
QString prefixUpperBound(const QString& foldedPrefix);
} // namespace TurkishText
