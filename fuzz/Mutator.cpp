#include "Mutator.h"

namespace {
// splitmix64: small, fast and the same everywhere.
uint64_t next(uint64_t& s) {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
int below(uint64_t& s, int n) {
    return n <= 0 ? 0 : int(next(s) % uint64_t(n));
}

const char* const Numbers[] = {"0",     "-1",         "1",           "255",        "256",   "65535",
                               "65536", "2147483647", "-2147483648", "4294967295", "99999", "1e9",
                               "1e308", "NaN",        "0.0001",      "100%",       "999%"};
// Pieces of the template language, escaped as they stand inside a <section>.
const char* const Pieces[] = {
    "&lt;table&gt;&lt;tr&gt;&lt;td&gt;",
    "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;",
    "&lt;tr&gt;&lt;td&gt;x&lt;/td&gt;&lt;/tr&gt;",
    "&lt;table cellspacing=\"99999\" cellpadding=\"99999\"&gt;&lt;tr&gt;&lt;td&gt;",
    "&lt;td colspan=\"100000\"&gt;",
    "&lt;img src=\"field:Resim\" width=\"100000\" height=\"100000\"/&gt;",
    "&lt;img src=\"file:///etc/passwd\"/&gt;",
    "&lt;p style=\"font-size:100000pt; margin-top:100000px\"&gt;",
    "&lt;ul&gt;&lt;li&gt;",
    "&lt;div&gt;",
    "&lt;span style=\"letter-spacing:1000px\"&gt;",
    "[GenelAdi]",
    "[Bilesenleri]",
    "[Resim]",
    "[#Sayfa]",
    "[#Sayfalar]",
    "[YokAlan]",
    "&amp;#0;",
    "\xef\xbf\xbc",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
};
} // namespace

Mutator::Mutator(QList<QByteArray> pictures, QList<QByteArray> templates, uint64_t runSeed)
    : pictures_(std::move(pictures)), templates_(std::move(templates)), runSeed_(runSeed) {}

Mutator::Input Mutator::make(uint64_t n) const {
    uint64_t state = runSeed_ * 0x100000001b3ull + n;
    next(state);
    const bool picture = templates_.isEmpty() || (!pictures_.isEmpty() && below(state, 2) == 0);
    const QList<QByteArray>& seeds = picture ? pictures_ : templates_;
    const int seed = below(state, int(seeds.size()));
    QByteArray b = seeds[seed];
    const int rounds = 1 + below(state, 8);
    for (int r = 0; r < rounds; ++r)
        b = picture || below(state, 4) == 0 ? mutateBytes(std::move(b), state)
                                            : mutateTemplate(std::move(b), state);
    return {picture ? Kind::Picture : Kind::Template, b, seed};
}

QByteArray Mutator::mutateBytes(QByteArray b, uint64_t& s) const {
    if (b.isEmpty())
        return QByteArray(1, char(next(s)));
    const int at = below(s, int(b.size()));
    switch (below(s, 7)) {
    case 0: // flip a bit
        b[at] = char(b[at] ^ (1 << below(s, 8)));
        break;
    case 1: // a random byte
        b[at] = char(next(s));
        break;
    case 2: { // an interesting 16- or 32-bit value (sizes, lengths, counts in headers)
        static const uint32_t values[] = {0,      1,      0x7f,       0x80,       0xff,
                                          0x7fff, 0xffff, 0x7fffffff, 0xffffffff, 65500};
        const uint32_t v = values[below(s, int(std::size(values)))];
        const int width = below(s, 2) ? 2 : 4;
        for (int i = 0; i < width && at + i < b.size(); ++i)
            b[at + i] = char(below(s, 2) ? v >> (8 * i) : v >> (8 * (width - 1 - i)));
        break;
    }
    case 3: // cut the end off
        b.truncate(at);
        break;
    case 4: // delete a run
        b.remove(at, 1 + below(s, 64));
        break;
    case 5: { // duplicate a run
        const int len = 1 + below(s, qMin<int>(256, int(b.size()) - at));
        b.insert(at, b.mid(at, len));
        break;
    }
    default: // random bytes inserted
        for (int i = 0, n = 1 + below(s, 16); i < n; ++i)
            b.insert(at, char(next(s)));
        break;
    }
    return b;
}

QByteArray Mutator::mutateTemplate(QByteArray b, uint64_t& s) const {
    // Only inside the sections' text, so that most inputs pass the XML reader and reach the layout.
    const qsizetype open = b.indexOf("<section");
    const qsizetype close = b.lastIndexOf("</section>");
    if (open < 0 || close <= open)
        return mutateBytes(std::move(b), s);
    const qsizetype from = b.indexOf('>', open) + 1;
    const int at = int(from + below(s, int(close - from) + 1));
    switch (below(s, 4)) {
    case 0: { // a number replaced by an extreme one
        qsizetype d = at;
        while (d < close && !(b[d] >= '0' && b[d] <= '9'))
            ++d;
        qsizetype e = d;
        while (e < close && b[e] >= '0' && b[e] <= '9')
            ++e;
        if (d < close)
            b.replace(d, e - d, Numbers[below(s, int(std::size(Numbers)))]);
        break;
    }
    case 1: // a piece of markup or a placeholder
        b.insert(at, Pieces[below(s, int(std::size(Pieces)))]);
        break;
    case 2: { // a piece repeated: nesting, many rows, many placeholders
        const QByteArray piece = Pieces[below(s, int(std::size(Pieces)))];
        b.insert(at, piece.repeated(1 + below(s, below(s, 2) ? 40 : 4000)));
        break;
    }
    default: { // a run of the section repeated
        const int len = 1 + below(s, qMin<int>(200, int(close - at) + 1));
        b.insert(at, b.mid(at, len).repeated(1 + below(s, 30)));
        break;
    }
    }
    return b;
}
