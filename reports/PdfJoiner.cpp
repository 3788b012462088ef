/*
 * Joins PDF byte arrays written as separate parts into one PDF streamed to a QIODevice, optionally
 * drawing an overlay PDF over each part's pages. append() parses a part's cross-reference table,
 * trailer and page list into a Part. It gives each kept object a new number from one shared
 * sequence, rewrites the body so references follow, and writes it at once, recording its offset.
 * Each part's catalogue and page tree give way to a single joined pair, whose kids accumulate
 * across calls. finish() must come last: it writes that pair and emits the xref table and trailer.
 * Malformed input or a failed write throws DatabaseError.
 */
#include "PdfJoiner.h"

#include "DatabaseError.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {
// Every parse failure ends here. Whatever was already written to the device stays written.
[[noreturn]] void broken(const char* what) {
    throw DatabaseError(
        QStringLiteral("PDF dosyası birleştirilemedi: yazılan parçalardan biri okunamadı (%1). "
                       "Dışa aktarmayı yeniden deneyin")
            .arg(QString::fromUtf8(what)));
}

// PDF white space, NUL included. Anything neither space nor one of isDelimiter's characters is
// regular and forms tokens.
bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool isDelimiter(char c) {
    return std::strchr("()<>[]{}/%", c) != nullptr;
}
bool isRegular(char c) {
    return !isSpace(c) && !isDelimiter(c);
}

// A read position in one part.
struct Cursor {
    const QByteArray& data;
    qsizetype at = 0;

    bool atEnd() const { return at >= data.size(); }
    void skipSpace() {
        while (!atEnd() && isSpace(data[at]))
            ++at;
    }
    // Returns an empty array when the cursor sits on a delimiter, so callers comparing against "R"
    // or "obj" fail instead of looping.
    QByteArray token() { // the next run of regular characters
        skipSpace();
        const qsizetype from = at;
        while (!atEnd() && isRegular(data[at]))
            ++at;
        return data.mid(from, at - from);
    }
    // An empty token, as at a delimiter or the end, also fails toLongLong and throws.
    qint64 integer() {
        bool ok = false;
        const qint64 v = token().toLongLong(&ok);
        if (!ok)
            broken("sayı beklenirdi");
        return v;
    }
};

// Only unsigned decimal digits count, so "-1" or "1.5" never starts a reference.
bool isInteger(const QByteArray& t) {
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The object that follows `key` in a dictionary as "N G R", or 0.
int refAfter(const QByteArray& dict, const char* key) {
    // Looks only at the first occurrence of key. For example, "/Root 1 0 R" yields 1, while a
    // missing key or a direct dictionary yields 0, which callers treat as absent.
    const qsizetype k = dict.indexOf(key);
    if (k < 0)
        return 0;
    Cursor c{dict, k + qsizetype(std::strlen(key))};
    const QByteArray n = c.token(), g = c.token(), r = c.token();
    return isInteger(n) && isInteger(g) && r == "R" ? n.toInt() : 0;
}

// Copies an object's body with each reference "N G R" renumbered, up to and including the keyword
// "stream" and its end of line (the data after it is copied unread) or to the end. Strings, names and
// comments are copied as they are, so that nothing in them is taken for a reference.
qsizetype renumber(const QByteArray& body, const std::unordered_map<int, int>& numbers, QByteArray& out) {
    // Returns where copying stopped: just past the line end after "stream", or the body's size.
    Cursor c{body};
    while (!c.atEnd()) {
        const char ch = body[c.at];
        // A closing ">>" arrives here as two single '>' characters, because an opening "<<" is
        // consumed as a pair below.
        if (isSpace(ch) || ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == '>') {
            out += ch;
            ++c.at;
        } else if (ch == '%') {
            const qsizetype from = c.at;
            while (!c.atEnd() && body[c.at] != '\n' && body[c.at] != '\r')
                ++c.at;
            out += body.mid(from, c.at - from);
        } else if (ch == '(') {
            // depth counts unescaped parentheses and a backslash skips the next character. So
            // "(a\)b)" ends at its last parenthesis, and nested "(x(y))" is copied whole.
            const qsizetype from = c.at++;
            for (int depth = 1; depth > 0; ++c.at) {
                if (c.atEnd())
                    broken("bitmemiş metin");
                if (body[c.at] == '\\')
                    ++c.at;
                else if (body[c.at] == '(')
                    ++depth;
                else if (body[c.at] == ')')
                    --depth;
            }
            out += body.mid(from, c.at - from);
        } else if (ch == '<') {
            // A second '<' opens a dictionary and only those two characters are copied. Otherwise
            // a hex string is copied through its '>' or to the end.
            const qsizetype from = c.at++;
            if (!c.atEnd() && body[c.at] == '<')
                ++c.at;
            else
                while (!c.atEnd() && body[c.at++] != '>') {
                }
            out += body.mid(from, c.at - from);
        } else if (ch == '/') {
            const qsizetype from = c.at++;
            while (!c.atEnd() && isRegular(body[c.at]))
                ++c.at;
            out += body.mid(from, c.at - from);
        } else {
            const qsizetype from = c.at;
            const QByteArray t = c.token();
            if (t == "stream") {
                out += t;
                if (!c.atEnd() && body[c.at] == '\r')
                    out += body[c.at++];
                if (!c.atEnd() && body[c.at] == '\n')
                    out += body[c.at++];
                return c.at;
            }
            // Only the pattern integer, integer, "R" is a reference. For example, "5 0 R" with 5
            // mapped to 12 becomes "12 0 R" and an unmapped 5 becomes "null", while "5 0" followed
            // by anything else is copied as plain numbers.
            if (isInteger(t)) {
                Cursor ahead{body, c.at};
                const QByteArray g = ahead.token(), r = ahead.token();
                if (isInteger(g) && r == "R") {
                    const auto it = numbers.find(t.toInt());
                    // A reference to an object the part does not hold (or one left out) is a null.
                    out += it == numbers.end() ? QByteArray("null") : QByteArray::number(it->second) + " 0 R";
                    c.at = ahead.at;
                    continue;
                }
            }
            // token() stops at once on a character it cannot take, such as ')'. Stepping one here
            // keeps the loop moving.
            if (c.at == from) // a character that starts nothing: copy it and go on
                ++c.at;
            out += body.mid(from, c.at - from);
        }
    }
    return c.at;
}
} // namespace

// Numbers 1 and 2 go to the joined catalogue and page tree, so every part's objects number from 3.
PdfJoiner::PdfJoiner(QIODevice& out) : out_(out) {
    catalogue_ = newNumber();
    pageTree_ = newNumber();
}

// Numbers start at 1 and index offsets_ at number - 1. The -1 marks a number reserved but not yet
// written, which finish() refuses.
int PdfJoiner::newNumber() {
    offsets_.push_back(-1);
    return int(offsets_.size());
}

// offset_ counts bytes written by this joiner, so xref offsets are right only when the device
// starts empty at position 0.
void PdfJoiner::write(const QByteArray& bytes) {
    if (out_.write(bytes) != bytes.size())
        throw DatabaseError(QStringLiteral("PDF dosyası yazılamadı: %1. Diskte yer olduğunu ve dosyanın "
                                           "yazılabildiğini denetleyin")
                                .arg(out_.errorString()));
    offset_ += bytes.size();
}

// The offset is taken before writing, so the xref entry points at "N 0 obj". Every object gets
// generation 0.
void PdfJoiner::writeObject(int number, const QByteArray& body) {
    offsets_[number - 1] = offset_;
    write(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
}

namespace {
// One part as read: its objects, catalogue, page tree and pages.
struct Part {
    // A reference: a Part must not outlive the byte array it was built from.
    const QByteArray& data;
    qint64 xref = 0;
    // Sorting by offset lets bodyAt end an object at the next object's start, or at xref for the
    // last one.
    std::vector<std::pair<qint64, int>> objects; // offset, number; by offset
    std::unordered_map<int, size_t> index;       // number: place in objects
    int root = 0, tree = 0, info = 0, count = 0;
    std::vector<int> pages; // in order

    // Reads only the table named by the last startxref. Free entries are skipped, and offsets at
    // or past xref are rejected because bodyAt uses xref as the last end bound.
    explicit Part(const QByteArray& part) : data(part) {
        if (!part.startsWith("%PDF-"))
            broken("PDF başlığı yok");
        // The cross-reference table and the trailer.
        const qsizetype start = part.lastIndexOf("startxref");
        if (start < 0)
            broken("startxref yok");
        Cursor c{part, start + 9};
        xref = c.integer();
        if (xref <= 0 || xref >= part.size() || !part.mid(xref).startsWith("xref"))
            broken("xref yok");
        c.at = xref + 4;
        // Each subsection is "first count" followed by count entries of "offset generation n|f",
        // until the keyword trailer.
        for (;;) {
            Cursor peek = c;
            if (peek.token() == "trailer")
                break;
            const qint64 first = c.integer(), count = c.integer();
            if (first < 0 || count < 0 || count > part.size() / 18)
                broken("xref bozuk");
            for (qint64 i = 0; i < count; ++i) {
                const qint64 offset = c.integer();
                c.integer(); // generation
                const QByteArray type = c.token();
                if (type == "n") {
                    if (offset <= 0 || offset >= xref)
                        broken("nesne yeri bozuk");
                    objects.emplace_back(offset, int(first + i));
                } else if (type != "f") {
                    broken("xref bozuk");
                }
            }
        }
        // The trailer dictionary is the text between the table and startxref.
        const QByteArray trailer = part.mid(c.at, start - c.at);
        root = refAfter(trailer, "/Root");
        info = refAfter(trailer, "/Info");
        std::sort(objects.begin(), objects.end());
        for (size_t i = 0; i < objects.size(); ++i)
            index.emplace(objects[i].second, i);
        // Pages come from the root page tree's /Kids only. Each kid must be "N G R" and is taken
        // as a page as it stands.
        tree = refAfter(body(root), "/Pages");
        const QByteArray treeBody = body(tree);
        const qsizetype kidsAt = treeBody.indexOf("/Kids");
        const qsizetype open = treeBody.indexOf('[', kidsAt), close = treeBody.indexOf(']', open);
        if (kidsAt < 0 || open < 0 || close < 0)
            broken("sayfa listesi yok");
        Cursor kids{treeBody, open + 1};
        while (kids.skipSpace(), kids.at < close) {
            const int number = int(kids.integer());
            kids.integer();
            if (kids.token() != "R")
                broken("sayfa listesi bozuk");
            pages.push_back(number);
        }
        // Without "/Count", indexOf gives -1 and at becomes 5, which the check below rejects as
        // below 6.
        Cursor countAt{treeBody, treeBody.indexOf("/Count") + 6};
        if (countAt.at < 6)
            broken("sayfa sayısı yok");
        count = int(countAt.integer());
    }

    size_t find(int number) const {
        const auto it = index.find(number);
        if (it == index.end())
            broken("nesne yok");
        return it->second;
    }
    QByteArray body(int number) const { return bodyAt(find(number)); }
    // Skips "N G obj", cuts at the last "endobj" before the next object's offset, and trims
    // trailing space. An "endobj" inside stream data is harmless as long as a later one closes the
    // object.
    QByteArray bodyAt(size_t i) const { // the object's text after "N G obj"
        const qint64 end = i + 1 < objects.size() ? objects[i + 1].first : xref;
        Cursor h{data, objects[i].first};
        h.integer();
        h.integer();
        if (h.token() != "obj")
            broken("nesne başı bozuk");
        QByteArray body = data.mid(h.at, end - h.at);
        const qsizetype close = body.lastIndexOf("endobj");
        if (close < 0)
            broken("endobj yok");
        body.truncate(close);
        while (!body.isEmpty() && isSpace(body.back()))
            body.chop(1);
        return body;
    }
};

QByteArray ref(int number) {
    return QByteArray::number(number) + " 0 R";
}

// Only text up to the stream's line end is renumbered. Stream data and what follows are appended
// byte for byte, so a /Length stays valid.
QByteArray renumbered(const QByteArray& body, const std::unordered_map<int, int>& numbers) {
    QByteArray out;
    out.reserve(body.size() + 64);
    const qsizetype data = renumber(body, numbers, out);
    out += QByteArrayView(body).sliced(data);
    return out;
}

// Inserts text right after the first occurrence of `after` in an object's dictionary.
void insertAfter(QByteArray& body, const char* after, const QByteArray& text) {
    // A match inside or after stream data throws, so text is inserted only into the dictionary,
    // directly after the matched characters.
    const qsizetype at = body.indexOf(after);
    const qsizetype stream = body.indexOf("stream");
    if (at < 0 || (stream >= 0 && at > stream))
        broken("katman eklenemedi");
    body.insert(at + qsizetype(std::strlen(after)), text);
}

// Used both as the key in each page's /XObject resources and in the content stream that draws the
// form, so the two must match.
constexpr char OverlayName[] = "/KelvoraKatman";
} // namespace

void PdfJoiner::append(const QByteArray& part, const QByteArray& overlay) {
    // Both Part constructors run first, so a part or overlay with a broken table, trailer or page
    // list throws before any of its bytes is written.
    const Part p(part);
    std::optional<Part> o;
    // Overlay page k is drawn over part page k, so the page counts must be equal.
    if (!overlay.isEmpty()) {
        o.emplace(overlay);
        if (o->pages.size() != p.pages.size())
            broken("katman sayfaları tutmuyor");
    }
    if (first_) {
        // Only the first part's header line is copied, followed by a fixed comment line. Later
        // parts' headers are dropped.
        const qsizetype eol = part.indexOf('\n');
        write(part.left(eol) + "\n%\xE2\xE3\xCF\xD3\n");
    }

    // One sequence of numbers; the part's catalogue and page tree give way to the joined ones, and only
    // the first part's document information is kept.
    std::unordered_map<int, int> numbers{{p.root, catalogue_}, {p.tree, pageTree_}};
    // Kept objects take new numbers in offset order. A later part's info dictionary gets no
    // number, so references to it in that part become "null".
    for (const auto& [offset, number] : p.objects)
        if (number != p.root && number != p.tree && (first_ || number != p.info))
            numbers.emplace(number, newNumber());
    if (first_ && p.info > 0 && numbers.count(p.info))
        info_ = numbers.at(p.info);

    // The part's pages, in its order, join the one page tree.
    for (const int page : p.pages) {
        const auto it = numbers.find(page);
        if (it == numbers.end())
            broken("sayfa yok");
        kids_ += ref(it->second) + '\n';
    }
    // The total comes from each part's /Count, not from the number of kids read.
    count_ += p.count;

    // An overlay's pages are drawn over the part's, page for page: each becomes a form of its own (its
    // content with its own resources) that the page draws after its content, in the page's first state.
    std::unordered_map<int, QByteArray> pageContents;  // part's page: its contents, renumbered
    std::unordered_map<int, QByteArray> resourceForms; // part's page resources: the overlay's form
    if (o) {
        std::unordered_map<int, int> overlayNumbers;
        const std::unordered_set<int> overlayPages(o->pages.begin(), o->pages.end());
        // Overlay page objects are never written. Only their contents streams, turned into forms,
        // and whatever those refer to are kept.
        for (const auto& [offset, number] : o->objects)
            if (number != o->root && number != o->tree && number != o->info && !overlayPages.count(number))
                overlayNumbers.emplace(number, newNumber());
        std::unordered_map<int, QByteArray> forms; // the overlay's content: what makes it a form
        for (size_t k = 0; k < o->pages.size(); ++k) {
            const QByteArray page = o->body(o->pages[k]);
            const int contents = refAfter(page, "/Contents"), resources = refAfter(page, "/Resources");
            const qsizetype box = page.indexOf("/MediaBox");
            const qsizetype open = page.indexOf('[', box), close = page.indexOf(']', open);
            if (!overlayNumbers.count(contents) || !overlayNumbers.count(resources) || box < 0 || open < 0 ||
                close < 0 || forms.count(contents))
                broken("katman sayfası bozuk");
            // The overlay page's contents stream becomes a Form XObject. Its dictionary gains a
            // /BBox copied from the page's /MediaBox and the page's resources. A contents stream
            // shared by two overlay pages throws, since it can carry only one form dictionary.
            forms.emplace(contents, "\n/Type /XObject\n/Subtype /Form\n/BBox " +
                                        page.mid(open, close - open + 1) + "\n/Resources " +
                                        ref(overlayNumbers.at(resources)));

            const QByteArray under = p.body(p.pages[k]);
            const int ownContents = refAfter(under, "/Contents"),
                      ownResources = refAfter(under, "/Resources");
            // Two part pages sharing one resources dictionary throw, because the form name added
            // there can point at only one overlay page.
            if (!numbers.count(ownContents) || !numbers.count(ownResources) ||
                resourceForms.count(ownResources))
                broken("sayfa bozuk");
            // These two streams are written once per joiner and shared by every overlaid page. The
            // first saves the graphics state with q (its /Length 2 counts "q\n"). The second
            // restores it with Q and then draws the form, so the overlay starts from the page's
            // initial state.
            if (overlayBrackets_.first == 0) {
                overlayBrackets_ = {newNumber(), newNumber()};
                writeObject(overlayBrackets_.first, "<<\n/Length 2\n>>\nstream\nq\n\nendstream");
                const QByteArray after = "Q\n" + QByteArray(OverlayName) + " Do\n";
                writeObject(overlayBrackets_.second, "<<\n/Length " + QByteArray::number(after.size()) +
                                                         "\n>>\nstream\n" + after + "\nendstream");
            }
            // The page's single contents reference becomes a three-stream array: save, own
            // contents, restore and draw.
            pageContents.emplace(p.pages[k], "[" + ref(overlayBrackets_.first) + " " +
                                                 ref(numbers.at(ownContents)) + " " +
                                                 ref(overlayBrackets_.second) + "]");
            resourceForms.emplace(ownResources, ref(overlayNumbers.at(contents)));
        }
        // Overlay objects are written before the part's, in offset order. Each form's extra keys
        // go right after its first "<<".
        for (size_t i = 0; i < o->objects.size(); ++i) {
            const int number = o->objects[i].second;
            const auto it = overlayNumbers.find(number);
            if (it == overlayNumbers.end())
                continue;
            QByteArray out = renumbered(o->bodyAt(i), overlayNumbers);
            if (const auto form = forms.find(number); form != forms.end())
                insertAfter(out, "<<", form->second);
            writeObject(it->second, out);
        }
    }

    for (size_t i = 0; i < p.objects.size(); ++i) {
        const int number = p.objects[i].second;
        if (number == p.root || number == p.tree || (!first_ && number == p.info))
            continue;
        QByteArray out = renumbered(p.bodyAt(i), numbers);
        // Replaces the reference after /Contents in the renumbered body. For example, with
        // brackets 3 and 4, "/Contents 12 0 R" becomes "/Contents [3 0 R 12 0 R 4 0 R]".
        if (const auto page = pageContents.find(number); page != pageContents.end()) {
            const qsizetype at = out.indexOf("/Contents");
            if (at < 0)
                broken("sayfa bozuk");
            Cursor c{out, at + 9};
            c.integer();
            c.integer();
            if (c.token() != "R")
                broken("sayfa bozuk");
            out.replace(at + 9, c.at - at - 9, " " + page->second);
        }
        // The form name is added inside the resources' own "/XObject <<" dictionary. Resources
        // without one throw.
        if (const auto form = resourceForms.find(number); form != resourceForms.end())
            insertAfter(out, "/XObject <<", "\n" + QByteArray(OverlayName) + " " + form->second);
        writeObject(numbers.at(number), out);
    }
    first_ = false;
}

void PdfJoiner::finish() {
    // Both the page tree and the catalogue are written only here, after all parts.
    if (first_)
        broken("hiç parça yok");
    writeObject(pageTree_,
                "<<\n/Type /Pages\n/Kids [\n" + kids_ + "]\n/Count " + QByteArray::number(count_) + "\n>>");
    writeObject(catalogue_, "<<\n/Type /Catalog\n/Pages " + QByteArray::number(pageTree_) + " 0 R\n>>");
    // Any number reserved by newNumber but never written throws here, before the table is built.
    if (std::count(offsets_.begin(), offsets_.end(), -1) > 0)
        broken("yazılmamış nesne");
    const qint64 xref = offset_;
    // Entry 0 is the free head, so the table and /Size count one more than the objects. With 10
    // objects the table starts "0 11", and each offset is padded to 10 digits.
    QByteArray table =
        "xref\n0 " + QByteArray::number(qsizetype(offsets_.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qint64 o : offsets_)
        table += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<<\n/Size " + QByteArray::number(qsizetype(offsets_.size()) + 1) + "\n/Root " +
             QByteArray::number(catalogue_) + " 0 R\n";
    // /Info appears only when the first part had an info dictionary.
    if (info_ > 0)
        table += "/Info " + QByteArray::number(info_) + " 0 R\n";
    table += ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
}
