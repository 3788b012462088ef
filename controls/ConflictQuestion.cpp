/*
 * Builds the Turkish question shown when a save meets a conflict, and maps the button pressed to a
 * ConflictResolver answer through the shared Dialogs. A deleted record offers two choices: save as
 * a new record or go back to editing. Changed fields offer three: keep mine, take theirs, or go
 * back.
 */
#include "ConflictQuestion.h"

#include "Dialogs.h"
#include "RecordSet.h"

#include <QApplication>

namespace {
constexpr int ShownCharacters = 120;

// A value as the question shows it: short, on one line, a picture by its size, a password never.
QString shown(const FieldDef* f, const QVariant& v, bool mine) {
    // Checked first, so a null picture or password also reads as empty.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("(boş)");
    if (f && f->type == FieldType::Blob)
        return QStringLiteral("(resim, %1 bayt)").arg(v.toByteArray().size());
    // A password's text is never shown. The question only says whether one exists and whose it is.
    if (f && f->name == QLatin1String("Pass"))
        return v.toString().isEmpty() ? QStringLiteral("(parola yok)")
               : mine                 ? QStringLiteral("(yazdığınız yeni parola)")
                                      : QStringLiteral("(başka bir parola)");
    // simplified() turns newlines and runs of spaces into single spaces, which keeps the value on
    // one line. A text of only spaces becomes empty and reads as empty below.
    QString s = v.toString().simplified();
    if (s.isEmpty())
        return QStringLiteral("(boş)");
    // A 130-character value shows its first 120 characters followed by an ellipsis.
    if (s.size() > ShownCharacters)
        s = s.left(ShownCharacters) + QStringLiteral("…");
    return QStringLiteral("«%1»").arg(s);
}
} // namespace

ConflictQuestion& ConflictQuestion::instance() {
    static ConflictQuestion q;
    return q;
}

QString ConflictQuestion::text(const RecordSet& records, const SaveConflict& conflict) {
    if (conflict.kind() == SaveConflict::Kind::Deleted)
        return QStringLiteral(
            "Bu kayıt siz düzenlerken başka bir Kelvora penceresi ya da program tarafından "
            "silindi. Yazdıklarınız pencerede duruyor.\n\nYazdıklarınız yeni bir kayıt olarak "
            "kaydedilsin mi?");
    QString text = QStringLiteral("Bu kaydı siz düzenlerken başka bir Kelvora penceresi ya da program aynı "
                                  "alanları değiştirip kaydetti:\n");
    const TableDef* table = records.table();
    for (const auto& c : conflict.fields()) {
        // Without a table definition the raw field name is shown, and shown() gets no FieldDef, so
        // blobs and passwords fall through to plain text.
        const FieldDef* f = table ? table->field(c.field) : nullptr;
        text += QStringLiteral("\n%1\n    Sizin yazdığınız: %2\n    Öbür yazılan: %3\n")
                    .arg(f ? f->shownName() : c.field, shown(f, c.mine, true), shown(f, c.theirs, false));
    }
    text += QStringLiteral("\nHangisi kalsın? Öteki alanlardaki değişiklikleriniz her iki durumda da "
                           "kaydedilir.");
    return text;
}

ConflictResolver::Answer ConflictQuestion::resolve(const RecordSet& records, const SaveConflict& conflict) {
    Dialogs::Message m;
    m.caption = conflict.kind() == SaveConflict::Kind::Deleted ? deletedCaption() : changedCaption();
    m.text = text(records, conflict);
    m.icon = Dialogs::Icon::Question;
    if (conflict.kind() == SaveConflict::Kind::Deleted) {
        m.buttons = {Dialogs::Button::Yes, Dialogs::Button::No};
        m.buttonTexts = {{Dialogs::Button::Yes, QStringLiteral("Yeni kayıt olarak kaydet")},
                         {Dialogs::Button::No, QStringLiteral("Düzenlemeye dön")}};
        // Enter and Escape both give the choice that changes nothing.
        m.defaultButton = m.escapeButton = Dialogs::Button::No;
        return Dialogs::instance().message(QApplication::activeWindow(), m) == Dialogs::Button::Yes
                   ? Answer::SaveAsNew
                   : Answer::GoOnEditing;
    }
    m.buttons = {Dialogs::Button::Yes, Dialogs::Button::No, Dialogs::Button::Cancel};
    m.buttonTexts = {{Dialogs::Button::Yes, QStringLiteral("Benimki kalsın")},
                     {Dialogs::Button::No, QStringLiteral("Onunki kalsın")},
                     {Dialogs::Button::Cancel, QStringLiteral("Düzenlemeye dön")}};
    m.defaultButton = m.escapeButton = Dialogs::Button::Cancel;
    switch (Dialogs::instance().message(QApplication::activeWindow(), m)) {
    case Dialogs::Button::Yes:
        return Answer::KeepMine;
    case Dialogs::Button::No:
        return Answer::TakeTheirs;
    // Cancel, and any other result such as closing the dialog, returns to editing.
    default:
        return Answer::GoOnEditing;
    }
}
