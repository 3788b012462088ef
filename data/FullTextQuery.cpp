/*
 * Turns typed search text into folded phrases, and renders those phrases as FTS5 match
 * expressions, server phrase texts and highlighted snippets. The constructor splits the text into
 * bare words and quoted segments. It folds each segment either by Turkish case folding alone, when
 * a non-ASCII letter was typed, or also without diacritics, and keeps the tokens in phrases_.
 * Every other member reads phrases_ only, so they can be called in any order after construction.
 * Characters below U+0250 fold through lazily built tables, and others take the Unicode
 * decomposition path.
 */
#include "FullTextQuery.h"

#include "PgFullTextIndex.h"
#include "TurkishText.h"

namespace {
// Marks keep a combining accent inside its base letter's word, and surrogates keep a character
// outside the BMP inside its word instead of splitting it.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

// Typed with a letter an ASCII keyboard lacks: the user meant that letter.
bool typedWithDiacritics(const QString& segment) {
    // Only letters and marks above 127 count, so a typed digit or a symbol such as € leaves the
    // segment inexact.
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
    // Keeps only the first character of a canonical decomposition, its base, so ş gives s; only
    // one level of decomposition is taken.
    if (c == QChar(0x0131))
        return QLatin1Char('i');
    if (c.decompositionTag() == QChar::Canonical)
        return c.decomposition().at(0);
    return c;
}

// NFD splits bases from combining marks, non-spacing marks are dropped, ı becomes i and NFC
// recomposes the rest; the length may change, so positions are not kept.
QString asciiSlowly(const QString& folded) {
    const QString d = folded.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c == QChar(0x0131) ? QLatin1Char('i') : c;
    }
    return out.normalized(QString::NormalizationForm_C);
}

// Below U+0250 a folded character loses its diacritics on its own, to one character; the index writes
// both folded forms of every text on each save and the snippets fold every shown record, so these go by
// table. Entries of 0 (none in that range today) send the text the slow way.
constexpr char16_t TableEnd = 0x0250;
struct FoldTables {
    char16_t turkish[TableEnd]; // Turkish case folding of one character
    char16_t ascii[TableEnd];   // of a folded character: without its diacritics
    bool word[TableEnd];        // a letter, digit or mark: part of a word
};

const FoldTables& tables() {
    // The local static is built once, on first call; each entry comes from the slow functions, so
    // table and slow path agree.
    static const FoldTables t = [] {
        FoldTables f{};
        for (char16_t c = 0; c < TableEnd; ++c) {
            const QString one(QChar{c});
            const QString tr = TurkishText::fold(one);
            // A fold giving zero or several characters stores 0, meaning not tabulated.
            f.turkish[c] = tr.size() == 1 ? tr[0].unicode() : 0;
            const QString as = asciiSlowly(one);
            f.ascii[c] = as.size() == 1 ? as[0].unicode() : 0;
            f.word[c] = isWordChar(QChar{c});
        }
        return f;
    }();
    return t;
}

QString ftsString(const QStringList& tokens) {
    // Tokens hold letters and digits only; doubling quotes is the FTS5 rule should that ever change.
    QString s = tokens.join(QLatin1Char(' '));
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The quotes make the tokens one FTS5 phrase: tokens çay and bahçe give "çay bahçe", matched
    // as adjacent words.
    return QLatin1Char('"') + s + QLatin1Char('"');
}
} // namespace

QString FullTextQuery::turkish(const QString& text) {
    return TurkishText::fold(text);
}

// Writes each folded character's table entry into a buffer of the same length; the first character
// at or above TableEnd, or without an entry, drops the buffer and redoes the whole string slowly.
QString FullTextQuery::ascii(const QString& text) {
    const QString folded = TurkishText::fold(text);
    const FoldTables& t = tables();
    QString out(folded.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (QChar c : folded) {
        const char16_t u = c.unicode();
        // U+0000 folds to itself and so is stored as 0; the u != 0 test keeps it on the fast path
        // instead of reading it as missing.
        if (u >= TableEnd || (t.ascii[u] == 0 && u != 0))
            return asciiSlowly(folded);
        *d++ = t.ascii[u];
    }
    // A null input gives a null result rather than an empty one.
    return folded.isNull() ? QString() : out;
}

QList<QPair<int, int>> FullTextQuery::words(const QString& text) {
    QList<QPair<int, int>> out;
    int start = -1;
    // Running one past the end lets the same branch close a word that reaches the end: "a, bc"
    // gives (0,1) and (3,2).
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
    // NFC turns a letter typed as base plus combining mark into the precomposed character that
    // folding and the exactness test see.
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
            // An unclosed quote makes one open segment of everything after it.
            const int close = int(typed.indexOf(QLatin1Char('"'), i + 1));
            const int end = close < 0 ? n : close;
            segments.append({typed.mid(i + 1, end - i - 1), close < 0});
            i = close < 0 ? n : close + 1;
        } else {
            int end = i;
            // A bare word also stops at a quote, so a"b c" gives the word a, then the phrase b c.
            while (end < n && !typed[end].isSpace() && typed[end] != QLatin1Char('"'))
                ++end;
            // A bare word is open only when it reaches the end of the text; a trailing space
            // closes it.
            segments.append({typed.mid(i, end - i), end == n});
            i = end;
        }
    }
    for (const Segment& s : segments) {
        Phrase p;
        p.exact = typedWithDiacritics(s.text);
        // Exact segments keep Turkish folding to match the Turkish columns; the others also lose
        // diacritics to match the columns without them.
        const QString folded = p.exact ? turkish(s.text) : ascii(s.text);
        for (const auto& [start, length] : words(folded))
            p.tokens << folded.mid(start, length);
        // A segment without word characters, such as "--" or an empty pair of quotes, adds no
        // phrase.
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
    // An empty query gives an empty string.
    return phraseExpressions(namesOnly).join(QStringLiteral(" AND "));
}

// A column filter limits each phrase to the column set its folding was made for, the name column
// alone when namesOnly, and " *" makes the last token a prefix. An open ASCII word cay gives {ad_a
// metin_a} : "cay" *.
QStringList FullTextQuery::phraseExpressions(bool namesOnly) const {
    QStringList parts;
    for (const Phrase& p : phrases_)
        parts << (namesOnly
                      ? (p.exact ? QStringLiteral("{ad} : ") : QStringLiteral("{ad_a} : "))
                      : (p.exact ? QStringLiteral("{ad metin} : ") : QStringLiteral("{ad_a metin_a} : "))) +
                     ftsString(p.tokens) + (p.prefix ? QStringLiteral(" *") : QString());
    return parts;
}

QStringList FullTextQuery::serverPhrases() const {
    QStringList parts;
    for (const Phrase& p : phrases_) {
        const QString q = PgFullTextIndex::phrase(p.tokens, p.exact, p.prefix);
        // One phrase without a server form empties the whole list, so no query goes out with a
        // word missing.
        if (q.isEmpty())
            return {};
        parts << q;
    }
    return parts;
}

// A word hits when it equals any token of any phrase, compared in that phrase's folding. Only a
// prefix phrase's last token may match as a prefix, and adjacency within a phrase is not checked.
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

// Folds each field into t and a, counts the words that hit, and cuts an excerpt around the first
// hit of the best field; t and a are only resized, so their buffers are reused from field to
// field.
FullTextQuery::Snippet FullTextQuery::snippet(const QStringList& texts, int firstBodyField) const {
    const FoldTables& tab = tables();
    int bestField = -1, bestCount = 0;
    QList<int> bestHits;
    QString t,
        a; // the field folded a character at a time, so a word's place in them is its place in the text
    QList<int> hits;
    for (int f = 0; f < texts.size(); ++f) {
        const QString& text = texts[f];
        const qsizetype n = text.size();
        t.resize(n);
        a.resize(n);
        QChar* tp = t.data();
        QChar* ap = a.data();
        hits.clear();
        int word = 0;
        qsizetype start = -1;
        for (qsizetype i = 0; i <= n; ++i) {
            bool in = false;
            if (i < n) {
                const QChar c = text[i];
                const char16_t u = c.unicode();
                // The table path needs a single-character Turkish fold below TableEnd that has an
                // ASCII entry; otherwise the per-character functions run, which also keep one
                // character per character.
                const char16_t f = u < TableEnd ? tab.turkish[u] : 0;
                if (f && f < TableEnd && tab.ascii[f]) {
                    tp[i] = QChar(f);
                    ap[i] = QChar(tab.ascii[f]);
                    in = tab.word[u];
                } else {
                    tp[i] = turkishChar(c);
                    ap[i] = asciiChar(tp[i]);
                    in = isWordChar(c);
                }
            }
            if (in && start < 0) {
                start = i;
            } else if (!in && start >= 0) {
                // A word is tested when its end is reached, and word counts every word, so hits
                // holds the same indexes that words() gives for this text.
                if (matchesWord(QStringView(t).mid(start, i - start), QStringView(a).mid(start, i - start)))
                    hits << word;
                ++word;
                start = -1;
            }
        }
        // A body field wins over the names whenever it holds a word at all.
        const int score = int(hits.size()) + (f >= firstBodyField && !hits.isEmpty() ? 1'000'000 : 0);
        if (!hits.isEmpty() && score > bestCount) {
            bestField = f;
            bestCount = score;
            bestHits = hits;
        }
    }
    Snippet out;
    // When no field holds a query word, the snippet is empty and has no marks.
    if (bestField < 0)
        return out;
    const QString& text = texts[bestField];
    const QList<QPair<int, int>> bestWords = words(text);
    // The excerpt starts up to four words before the first hit and spans SnippetWords words: a
    // first hit at word 10 of 30 shows words 6 to 17.
    const int first = std::max(0, int(bestHits.first()) - 4);
    const int last = std::min(int(bestWords.size()), first + SnippetWords) - 1;
    const int from = bestWords[first].first;
    const int to = bestWords[last].first + bestWords[last].second;
    // Punctuation right after the last word belongs to it.
    int end = to;
    while (end < text.size() && !text[end].isSpace() && !isWordChar(text[end]))
        ++end;
    // The leading ellipsis appears only when words before first were skipped.
    const QString lead = first > 0 ? QStringLiteral("… ") : QString();
    out.text = lead + text.mid(from, end - from);
    // Each whitespace character is replaced one for one, so the mark offsets stay valid.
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

// Walks the marks in order, escaping each piece on its own, because the offsets refer to the
// unescaped text.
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
