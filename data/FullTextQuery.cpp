#include "FullTextQuery.h"

#include "TurkishText.h"

namespace {
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

// Typed with a letter an ASCII keyboard lacks: the user meant that letter.
bool typedWithDiacritics(const QString& segment) {
    for (QChar c : segment)
        if (c.unicode() > 127 && (c.isLetter() || c.isMark()))
            return true;
    return false;
}

QChar turkishChar(QChar c) {
    if (c == QChar(0x0130)) // İ
        return QLatin1Char('i');
    if (c == QLatin1Char('I'))
        return QChar(0x0131); // ı
    return c.toLower();
}

// Of a Turkish-folded character.
QChar asciiChar(QChar c) {
    if (c == QChar(0x0131))
        return QLatin1Char('i');
    if (c.decompositionTag() == QChar::Canonical)
        return c.decomposition().at(0);
    return c;
}

QString ftsString(const QStringList& tokens) {
    // Tokens hold letters and digits only; doubling quotes is the FTS5 rule should that ever change.
    QString s = tokens.join(QLatin1Char(' '));
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}
} // namespace

QString FullTextQuery::turkish(const QString& text) {
    return TurkishText::fold(text);
}

QString FullTextQuery::ascii(const QString& text) {
    const QString d = TurkishText::fold(text).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c == QChar(0x0131) ? QLatin1Char('i') : c;
    }
    return out.normalized(QString::NormalizationForm_C);
}

QList<QPair<int, int>> FullTextQuery::words(const QString& text) {
    QList<QPair<int, int>> out;
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool in = i < text.size() && isWordChar(text[i]);
        if (in && start < 0)
            start = i;
        else if (!in && start >= 0) {
            out.append({start, i - start});
            start = -1;
        }
    }
    return out;
}

FullTextQuery::FullTextQuery(const QString& typedText) {
    const QString typed = typedText.normalized(QString::NormalizationForm_C);
    // Split into bare words and quoted phrases; an unclosed quote runs to the end.
    struct Segment {
        QString text;
        bool open; // nothing typed after it yet
    };
    QList<Segment> segments;
    int i = 0;
    const int n = int(typed.size());
    while (i < n) {
        if (typed[i].isSpace()) {
            ++i;
        } else if (typed[i] == QLatin1Char('"')) {
            const int close = int(typed.indexOf(QLatin1Char('"'), i + 1));
            const int end = close < 0 ? n : close;
            segments.append({typed.mid(i + 1, end - i - 1), close < 0});
            i = close < 0 ? n : close + 1;
        } else {
            int end = i;
            while (end < n && !typed[end].isSpace() && typed[end] != QLatin1Char('"'))
                ++end;
            segments.append({typed.mid(i, end - i), end == n});
            i = end;
        }
    }
    for (const Segment& s : segments) {
        Phrase p;
        p.exact = typedWithDiacritics(s.text);
        const QString folded = p.exact ? turkish(s.text) : ascii(s.text);
        for (const auto& [start, length] : words(folded))
            p.tokens << folded.mid(start, length);
        if (p.tokens.isEmpty())
            continue;
        p.prefix = s.open;
        phrases_.append(p);
    }
    // Only the phrase being typed is a prefix.
    for (int k = 0; k + 1 < phrases_.size(); ++k)
        phrases_[k].prefix = false;
}

QString FullTextQuery::matchExpression(bool namesOnly) const {
    QStringList parts;
    for (const Phrase& p : phrases_)
        parts << (namesOnly
                      ? (p.exact ? QStringLiteral("{ad} : ") : QStringLiteral("{ad_a} : "))
                      : (p.exact ? QStringLiteral("{ad metin} : ") : QStringLiteral("{ad_a metin_a} : "))) +
                     ftsString(p.tokens) + (p.prefix ? QStringLiteral(" *") : QString());
    return parts.join(QStringLiteral(" AND "));
}

bool FullTextQuery::matchesWord(QStringView turkishWord, QStringView asciiWord) const {
    for (const Phrase& p : phrases_) {
        const QStringView w = p.exact ? turkishWord : asciiWord;
        for (int k = 0; k < p.tokens.size(); ++k) {
            const bool last = p.prefix && k == p.tokens.size() - 1;
            if (last ? w.startsWith(p.tokens[k]) : w == p.tokens[k])
                return true;
        }
    }
    return false;
}

FullTextQuery::Snippet FullTextQuery::snippet(const QStringList& texts, int firstBodyField) const {
    int bestField = -1, bestCount = 0;
    QList<QPair<int, int>> bestWords;
    QList<int> bestHits;
    for (int f = 0; f < texts.size(); ++f) {
        const auto ws = words(texts[f]);
        // Folded a character at a time, so that a word's place in them is its place in the text.
        QString t = texts[f], a = texts[f];
        for (qsizetype i = 0; i < t.size(); ++i) {
            t[i] = turkishChar(t[i]);
            a[i] = asciiChar(t[i]);
        }
        QList<int> hits;
        for (int k = 0; k < ws.size(); ++k)
            if (matchesWord(QStringView(t).mid(ws[k].first, ws[k].second),
                            QStringView(a).mid(ws[k].first, ws[k].second)))
                hits << k;
        // A body field wins over the names whenever it holds a word at all.
        const int score = int(hits.size()) + (f >= firstBodyField && !hits.isEmpty() ? 1'000'000 : 0);
        if (!hits.isEmpty() && score > bestCount) {
            bestField = f;
            bestCount = score;
            bestWords = ws;
            bestHits = hits;
        }
    }
    Snippet out;
    if (bestField < 0)
        return out;
    const QString& text = texts[bestField];
    const int first = std::max(0, int(bestHits.first()) - 4);
    const int last = std::min(int(bestWords.size()), first + SnippetWords) - 1;
    const int from = bestWords[first].first;
    const int to = bestWords[last].first + bestWords[last].second;
    // Punctuation right after the last word belongs to it.
    int end = to;
    while (end < text.size() && !text[end].isSpace() && !isWordChar(text[end]))
        ++end;
    const QString lead = first > 0 ? QStringLiteral("… ") : QString();
    out.text = lead + text.mid(from, end - from);
    for (QChar& c : out.text)
        if (c.isSpace())
            c = QLatin1Char(' ');
    if (last + 1 < bestWords.size())
        out.text += QStringLiteral(" …");
    for (int k : bestHits)
        if (k >= first && k <= last)
            out.marks.append({int(lead.size()) + bestWords[k].first - from, bestWords[k].second});
    return out;
}

QString FullTextQuery::Snippet::html() const {
    QString out;
    int at = 0;
    for (const auto& [start, length] : marks) {
        out += text.mid(at, start - at).toHtmlEscaped() + QStringLiteral("<b>") +
               text.mid(start, length).toHtmlEscaped() + QStringLiteral("</b>");
        at = start + length;
    }
    return out + text.mid(at).toHtmlEscaped();
}

QString FullTextQuery::Snippet::bracketed() const {
    QString out;
    int at = 0;
    for (const auto& [start, length] : marks) {
        out += text.mid(at, start - at) + QLatin1Char('[') + text.mid(start, length) + QLatin1Char(']');
        at = start + length;
    }
    return out + text.mid(at);
}
