/*
 * Attaches three window-wide actions (history, deleted records and undo) to an index window and
 * adds them to the right-click menu of each given field, while an event filter on those fields
 * routes Ctrl+Z and Ctrl+H to the actions. The object and its actions are parented to the window,
 * so they live as long as the window does. Each action runs its command inside guarded, and undo
 * goes through HistoryRestore with the shared conflict question.
 */
#include "IndexHistoryCommands.h"

#include "ConflictQuestion.h"
#include "Dialogs.h"
#include "GecmisForm.h"
#include "Guard.h"
#include "HistoryRestore.h"
#include "RecordSet.h"
#include "SilinenlerForm.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

IndexHistoryCommands::IndexHistoryCommands(QWidget* window, RecordSet& records, const QList<QWidget*>& fields)
    : QObject(window), window_(window), records_(records) {
    history_ = new QAction(QStringLiteral("G&eçmiş..."), window);
    history_->setObjectName(QStringLiteral("GecmisKomutu"));
    history_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    deleted_ = new QAction(QStringLiteral("Silinen&ler..."), window);
    deleted_->setObjectName(QStringLiteral("SilinenlerKomutu"));
    undo_ = new QAction(QStringLiteral("Kay&dı geri al"), window);
    undo_->setObjectName(QStringLiteral("GeriAlKomutu"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    for (QAction* a : {history_, deleted_, undo_}) {
        // WidgetWithChildrenShortcut makes the shortcuts work only while the focus is in this
        // window or one of its children, so two index windows can both use Ctrl+H and Ctrl+Z.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setShortcutVisibleInContextMenu(true);
        window->addAction(a);
    }
    connect(history_, &QAction::triggered, this, [this] { guarded([&] { showHistory(); }); });
    connect(deleted_, &QAction::triggered, this, [this] { guarded([&] { showDeleted(); }); });
    connect(undo_, &QAction::triggered, this, [this] { guarded([&] { undo(); }); });

    for (QWidget* field : fields) {
        field->installEventFilter(this);
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this, [this, field](const QPoint& at) {
            // Line edits and plain text edits keep their standard menu, with the three commands
            // appended after a separator; any other field gets a menu holding only these commands.
            // WA_DeleteOnClose frees each menu once it closes, since a new one is built for every
            // request.
            QMenu* menu = nullptr;
            if (auto* line = qobject_cast<QLineEdit*>(field))
                menu = line->createStandardContextMenu();
            else if (auto* text = qobject_cast<QPlainTextEdit*>(field))
                menu = text->createStandardContextMenu(at);
            else
                menu = new QMenu(field);
            menu->setObjectName(QStringLiteral("AlanMenusu"));
            menu->addSeparator();
            menu->addActions({history_, deleted_, undo_});
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(field->mapToGlobal(at));
        });
    }
}

// Typing not yet saved belongs to the field; once saved (or dropped with "İptal") it is the save's.
bool IndexHistoryCommands::fieldTakesUndo(QWidget*) const {
    return records_.isEditing();
}

// The fields claim Ctrl+Z for themselves (typing undo), so the window's shortcut never reaches them: the
// key comes here first and is taken only when the field has nothing of its own to undo.
bool IndexHistoryCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* field = qobject_cast<QWidget*>(watched);
        if (key->matches(QKeySequence::Undo) && field && !fieldTakesUndo(field)) {
            undo_->trigger();
            return true;
        }
        // Ctrl+H is taken in any state, editing or not, so the field never sees it.
        if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) {
            history_->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void IndexHistoryCommands::showHistory() {
    if (!records_.active() || records_.isEmpty() || records_.currentIndex() < 0) {
        Dialogs::plain(window_, QStringLiteral("Geçmişi gösterilecek bir kayıt yok. Önce bir kayıt seçin."));
        return;
    }
    // The record id is read from the current record's "Id" field; the dialog is modal and lives
    // only for this call.
    GecmisForm form(records_, records_.value(QStringLiteral("Id")).toLongLong(), window_);
    form.exec();
}

void IndexHistoryCommands::showDeleted() {
    if (!records_.active())
        return;
    SilinenlerForm form(records_, window_);
    form.exec();
}

void IndexHistoryCommands::undo() {
    if (!records_.active())
        return;
    if (records_.isEditing()) {
        Dialogs::plain(window_, QStringLiteral("Kaydedilmemiş bir değişiklik var. Önce \"Kaydet\" ya da "
                                               "\"İptal\" ile bitirin, sonra geri alın."));
        return;
    }
    // A zero from undoLast is reported as nothing to undo; any other result passes without a
    // message.
    if (HistoryRestore::undoLast(records_, &ConflictQuestion::instance()) == 0)
        Dialogs::plain(window_, QStringLiteral("Geri alınacak bir kayıt ya da silme yok."));
}
