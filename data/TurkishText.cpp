#include "TurkishText.h"

#include <array>

namespace {
QString foldSlowly(const QString& text) {
    QString s = text.normalized(QString::NormalizationForm_C);
    for (QChar& c : s) {
        if (c == QChar(0x0130)) // İ
            c = QLatin1Char('i');
        else if (c == QLatin1Char('I'))
            c = QChar(0x0131); // ı
    }
    return s.toLower();
}

// Below U+0250 (Latin letters with every Turkish one) a character folds on its own, to one character:
// no combining mark, no context-dependent case. Those are folded by table; the search keys and the
// full-text index fold every name and memo they write, so this is on every save.
constexpr char16_t TableEnd = 0x0250;

const std::array<char16_t, TableEnd>& foldTable() {
    static const std::array<char16_t, TableEnd> table = [] {
        std::array<char16_t, TableEnd> t{};
        for (char16_t c = 0; c < TableEnd; ++c) {
            const QString f = foldSlowly(QString(QChar(c)));
            t[c] = f.size() == 1 ? f[0].unicode() : 0; // 0: fold the whole text slowly
        }
        return t;
    }();
    return table;
}
} // namespace

QString TurkishText::fold(const QString& text) {
    if (text.isEmpty())
        return foldSlowly(text); // a null text stays null (a NULL key)
    const auto& table = foldTable();
    QString out(text.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= TableEnd || (table[u] == 0 && u != 0))
            return foldSlowly(text);
        *d++ = table[u];
    }
    return out;
}

namespace {
// Private-use code points, one per letter in alphabet order: above every other character a name holds in
// practice, and three UTF-8 bytes each, so byte order is code order.
constexpr char16_t FirstLetterCode = 0xE001;

const std::array<char16_t, TableEnd>& keyTable() {
    static const std::array<char16_t, TableEnd> table = [] {
        std::array<char16_t, TableEnd> t{};
        for (char16_t c = 0; c < TableEnd; ++c)
            t[c] = c;
        const QString alphabet = QStringLiteral("aâbcçdefgğhıiîjklmnoöpqrsştuûüvwxyz");
        for (qsizetype i = 0; i < alphabet.size(); ++i)
            t[alphabet[i].unicode()] = char16_t(FirstLetterCode + i);
        return t;
    }();
    return table;
}
} // namespace

QString TurkishText::searchKey(const QString& text) {
    QString key = fold(text);
    const auto& table = keyTable();
    for (QChar& c : key)
        if (c.unicode() < TableEnd)
            c = QChar(table[c.unicode()]);
    return key;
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
