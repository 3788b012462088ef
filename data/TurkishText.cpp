#include "TurkishText.h"

QString TurkishText::fold(const QString& text) {
    QString s = text.normalized(QString::NormalizationForm_C);
    for (QChar& c : s) {
        if (c == QChar(0x0130)) // İ
            c = QLatin1Char('i');
        else if (c == QLatin1Char('I'))
            c = QChar(0x0131); // ı
    }
    return s.toLower();
}

QString TurkishText::upper(const QString& text) {
    QString s = text;
    for (QChar& c : s) {
        if (c == QLatin1Char('i'))
            c = QChar(0x0130);
        else if (c == QChar(0x0131))
            c = QLatin1Char('I');
    }
    return s.toUpper();
}

QString TurkishText::prefixUpperBound(const QString& foldedPrefix) {
    // Keys compare as UTF-8 bytes; U+10FFFF sorts above every character a name can hold.
    return foldedPrefix + QString::fromUcs4(U"\U0010FFFF");
}
