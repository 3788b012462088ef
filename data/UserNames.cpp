/*
 * Checks user names against the catalogue. Two names are compared by key(): the name trimmed, then
 * folded under Turkish rules. problem scans every user row with that comparison, and enforce runs
 * problem before each post of the user record set.
 */
#include "UserNames.h"

#include "Backend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "RecordSet.h"
#include "Schema.h"
#include "TurkishText.h"

namespace {
// For example, " İNCİR " and "incir" both give "incir", so the two count as the same name.
QString key(const QString& name) {
    return TurkishText::fold(name.trimmed());
}
} // namespace

QString UserNames::formProblem(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Kullanıcı adı boş olamaz. Kullanıcıya bir ad verin");
    for (QChar c : name)
        if (!c.isPrint())
            return QStringLiteral("Kullanıcı adında basılamayan bir karakter var. Adı yeniden yazın");
    // The limit is the User field's declared size, compared with name.size(), which counts UTF-16
    // units.
    const int width = Schema::users().field(QStringLiteral("User"))->size;
    if (name.size() > width)
        return QStringLiteral(
                   "Kullanıcı adı %1 karakter; en çok %2 karakter olabilir. Daha kısa bir ad verin")
            .arg(name.size())
            .arg(width);
    return {};
}

bool UserNames::same(const QString& a, const QString& b) {
    return key(a) == key(b);
}

QString UserNames::problem(Connection& connection, const QString& name, qint64 id, QString* clashesWith) {
    Backend& db = connection.backend();
    // There is no WHERE clause, because names match by key() and that comparison is done here in
    // C++ on every row.
    const auto s = db.prepare(QStringLiteral("SELECT Id, %1 FROM %2")
                                  .arg(db.quote(QStringLiteral("User")), db.quote(Schema::users().name)));
    const QString wanted = key(name);
    QString clash;
    bool clashFound = false;
    while (s->step()) {
        const qint64 rowId = s->columnInt(0);
        const QString stored = s->column(1, true).toString();
        // The user's own row never counts as a clash. If its stored text equals name exactly, name
        // is accepted before formProblem runs, so a name the form rules would now refuse can still
        // be saved unchanged.
        if (rowId == id) {
            if (stored == name)
                return {}; // unchanged: what was accepted once stays accepted
            continue;
        }
        // Only the first clashing row met is kept for the message.
        if (!clashFound && key(stored) == wanted) {
            clash = stored;
            clashFound = true;
        }
    }
    // The form checks come after the scan so that the unchanged-name return above takes precedence
    // over them.
    if (const QString form = formProblem(name); !form.isEmpty())
        return form;
    if (!clashFound)
        return {};
    if (clashesWith)
        *clashesWith = clash;
    return QStringLiteral("\"%1\" adında bir kullanıcı zaten var (adlarda büyük-küçük harf ayrımı yapılmaz). "
                          "Bu kullanıcıya başka bir ad verin")
        .arg(clash);
}

void UserNames::enforce(RecordSet& users) {
    users.beforePost.connect([&users] {
        // An inserted record passes 0, the id that problem() takes to mean a new user.
        const qint64 id =
            users.state() == DataSetState::Insert ? 0 : users.value(QStringLiteral("Id")).toLongLong();
        const QString why = problem(users.connection(), users.asString(QStringLiteral("User")), id);
        if (!why.isEmpty())
            throw DatabaseError(why);
    });
}
