/*
 * Builds the Turkish message that a SaveConflict carries as its DatabaseError text, chosen by the
 * conflict's kind and naming the conflicting fields when the record was changed.
 */
#include "SaveConflict.h"

namespace {
QString messageFor(SaveConflict::Kind kind, const QList<FieldConflict>& fields) {
    if (kind == SaveConflict::Kind::Deleted)
        return QStringLiteral("Bu kayıt siz düzenlerken başka bir Kelvora penceresi ya da program tarafından "
                              "silindi; hiçbir şey yazılmadı ve yazdıklarınız duruyor. Saklamak isterseniz "
                              "yeni bir kayıt olarak ekleyin; istemezseniz \"İptal\" edin");
    // For a Changed conflict, each field appears by its label, or by its column name when the
    // label is empty. The names are joined with commas into %1.
    QStringList names;
    for (const auto& f : fields)
        names << (f.label.isEmpty() ? f.field : f.label);
    return QStringLiteral("Bu kaydın %1 alanını siz düzenlerken başka bir Kelvora penceresi ya da program da "
                          "değiştirip kaydetti; hiçbir şey yazılmadı. Yazdıklarınız pencerede duruyor: "
                          "\"İptal\" edip kaydın son halini görün ya da değişikliğinizi yeniden yapın")
        .arg(names.join(QStringLiteral(", ")));
}
} // namespace

// The base is constructed before fields_, so messageFor reads fields before it is moved into the
// member.
SaveConflict::SaveConflict(Kind kind, QList<FieldConflict> fields)
    : DatabaseError(messageFor(kind, fields)), kind_(kind), fields_(std::move(fields)) {}
