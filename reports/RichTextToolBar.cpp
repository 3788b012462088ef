/*
 * A toolbar bound to one QTextEdit. Each control builds a character format, an alignment or a list
 * change and applies it through mergeFormat(), setAlignment() or toggleList(), which all give
 * focus back to the editor. In the other direction, refresh() reads the format at the cursor and
 * sets the controls to match. It runs on each cursor move and format change of the editor, after
 * list changes and once at construction. The check states it sets do not reapply formats, since
 * triggered is emitted on user action and not by setChecked().
 */
#include "RichTextToolBar.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace {
// Offered in this order in both colour menus.
const char* const Palette[] = {"#000000", "#444444", "#808080", "#ffffff", "#2f5d3a", "#4caf50",
                               "#1e3a8a", "#1e88e5", "#8a6d3b", "#f57c00", "#b00020", "#e91e63",
                               "#6a1b9a", "#fff59d", "#c8e6c9", "#bbdefb"};

// A 16×16 icon holding a framed square; an invalid colour gives a hatched white square, used for
// the no-colour entry.
QIcon swatch(const QColor& colour) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.setBrush(colour.isValid() ? QBrush(colour) : QBrush(Qt::white, Qt::BDiagPattern));
    painter.drawRect(0, 0, 15, 15);
    return QIcon(p);
}
} // namespace

RichTextToolBar::RichTextToolBar(QTextEdit* editor, QWidget* parent) : QToolBar(parent), editor_(editor) {
    setObjectName(QStringLiteral("formatBar"));
    setWindowTitle(QStringLiteral("Biçim"));

    font_ = new QFontComboBox(this);
    font_->setObjectName(QStringLiteral("fontBox"));
    font_->setToolTip(QStringLiteral("Yazı tipi"));
    addWidget(font_);
    // textActivated fires only on a user choice, so refresh() setting the font does not come back
    // here.
    connect(font_, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("sizeBox"));
    size_->setToolTip(QStringLiteral("Yazı boyutu"));
    size_->setEditable(true);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 48, 72})
        size_->addItem(QString::number(s));
    addWidget(size_);
    connect(size_, &QComboBox::textActivated, this, [this](const QString& text) {
        const double points = text.toDouble();
        if (points > 0 && points <= 400) {
            QTextCharFormat f;
            f.setFontPointSize(points);
            mergeFormat(f);
        }
    });
    addSeparator();

    bold_ = toggle(QStringLiteral("actionBold"), QStringLiteral("K"), QStringLiteral("Kalın"),
                   QKeySequence::Bold);
    // Each of these three buttons is drawn in the style it applies.
    QFont bf = font();
    bf.setBold(true);
    bold_->setFont(bf);
    connect(bold_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        // on is the new check state, so a second click turns bold off again.
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    italic_ = toggle(QStringLiteral("actionItalic"), QStringLiteral("İ"), QStringLiteral("İtalik"),
                     QKeySequence::Italic);
    QFont itf = font();
    itf.setItalic(true);
    italic_->setFont(itf);
    connect(italic_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    underline_ = toggle(QStringLiteral("actionUnderline"), QStringLiteral("A"), QStringLiteral("Altı çizili"),
                        QKeySequence::Underline);
    QFont uf = font();
    uf.setUnderline(true);
    underline_->setFont(uf);
    connect(underline_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    addSeparator();

    // An action group is exclusive by default, so checking one alignment unchecks the others, both
    // on click and in refresh().
    auto* alignments = new QActionGroup(this);
    left_ = toggle(QStringLiteral("actionAlignLeft"), QStringLiteral("Sola"), QStringLiteral("Sola yasla"),
                   QKeySequence(Qt::CTRL | Qt::Key_L));
    center_ = toggle(QStringLiteral("actionAlignCenter"), QStringLiteral("Ortala"), QStringLiteral("Ortala"),
                     QKeySequence(Qt::CTRL | Qt::Key_E));
    right_ = toggle(QStringLiteral("actionAlignRight"), QStringLiteral("Sağa"), QStringLiteral("Sağa yasla"),
                    QKeySequence(Qt::CTRL | Qt::Key_R));
    justify_ = toggle(QStringLiteral("actionAlignJustify"), QStringLiteral("İki yana"),
                      QStringLiteral("İki yana yasla"), QKeySequence(Qt::CTRL | Qt::Key_J));
    for (QAction* a : {left_, center_, right_, justify_})
        alignments->addAction(a);
    // AlignAbsolute keeps left and right from being mirrored in right-to-left text.
    connect(left_, &QAction::triggered, this, [this] { setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); });
    connect(center_, &QAction::triggered, this, [this] { setAlignment(Qt::AlignHCenter); });
    connect(right_, &QAction::triggered, this, [this] { setAlignment(Qt::AlignRight | Qt::AlignAbsolute); });
    connect(justify_, &QAction::triggered, this, [this] { setAlignment(Qt::AlignJustify); });
    addSeparator();

    // Two menu buttons, text colour then background, differing only in names, label and the
    // background flag passed to colourMenu().
    for (bool background : {false, true}) {
        auto* button = new QToolButton(this);
        button->setObjectName(background ? QStringLiteral("backgroundButton")
                                         : QStringLiteral("colourButton"));
        button->setText(background ? QStringLiteral("Zemin rengi") : QStringLiteral("Yazı rengi"));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(colourMenu(
            background ? QStringLiteral("backgroundMenu") : QStringLiteral("colourMenu"), background));
        addWidget(button);
    }
    addSeparator();
    bullets_ = toggle(QStringLiteral("actionBulletList"), QStringLiteral("• Liste"),
                      QStringLiteral("Madde işaretli liste"), QKeySequence());
    numbers_ = toggle(QStringLiteral("actionNumberedList"), QStringLiteral("1. Liste"),
                      QStringLiteral("Numaralı liste"), QKeySequence());
    connect(bullets_, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDisc); });
    connect(numbers_, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDecimal); });

    // Both signals are needed: a format change without moving, and a move into different
    // formatting, each update the controls.
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, [this] { refresh(); });
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { refresh(); });
    refresh();
}

QAction* RichTextToolBar::toggle(const QString& name, const QString& text, const QString& tip,
                                 const QKeySequence& key) {
    auto* a = addAction(text);
    a->setObjectName(name);
    // With a shortcut the tooltip shows it in native form, such as "Kalın (Ctrl+B)";
    // WindowShortcut lets it work while focus is in the editor.
    a->setToolTip(key.isEmpty() ? tip
                                : QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    a->setCheckable(true);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

QMenu* RichTextToolBar::colourMenu(const QString& name, bool background) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    const auto apply = [this, background](const QColor& c) {
        QTextCharFormat f;
        // For the background, an invalid colour sets NoBrush, which removes the background instead
        // of painting one.
        if (background) {
            if (c.isValid())
                f.setBackground(c);
            else
                f.setBackground(Qt::NoBrush);
        } else {
            f.setForeground(c);
        }
        mergeFormat(f);
    };
    // Only the background menu gets the no-colour entry, listed first.
    if (background)
        connect(menu->addAction(swatch(QColor()), QStringLiteral("Renksiz")), &QAction::triggered, this,
                [apply] { apply(QColor()); });
    for (const char* hex : Palette) {
        const QColor c(QString::fromLatin1(hex));
        connect(menu->addAction(swatch(c), QString::fromLatin1(hex)), &QAction::triggered, this,
                [apply, c] { apply(c); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Diğer renk…")), &QAction::triggered, this,
            [this, apply, background] {
                // The dialog opens on the colour at the cursor; a cancelled dialog returns an
                // invalid colour and nothing changes.
                const QTextCharFormat now = editor_->currentCharFormat();
                const QColor start = background ? now.background().color() : now.foreground().color();
                const QColor c = QColorDialog::getColor(start, this, QStringLiteral("Renk seçin"));
                if (c.isValid())
                    apply(c);
            });
    return menu;
}

void RichTextToolBar::mergeFormat(const QTextCharFormat& format) {
    QTextCursor c = editor_->textCursor();
    // Without a selection the word under the cursor is formatted. This works on a copy of the
    // cursor, so the editor's own selection is left as it was.
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(format);
    // Also sets the format for the text typed next.
    editor_->mergeCurrentCharFormat(format);
    // Clicking the toolbar takes focus; this returns it so typing can go on.
    editor_->setFocus();
}

void RichTextToolBar::setAlignment(Qt::Alignment alignment) {
    editor_->setAlignment(alignment);
    editor_->setFocus();
}

void RichTextToolBar::toggleList(int style) {
    QTextCursor c = editor_->textCursor();
    QTextList* list = c.currentList();
    // One edit block, so the change undoes in a single step.
    c.beginEditBlock();
    if (list && list->format().style() == QTextListFormat::Style(style)) {
        // Taking the paragraph out of its list, back to a plain paragraph.
        list->remove(c.block());
        QTextBlockFormat bf = c.blockFormat();
        bf.setIndent(0);
        c.setBlockFormat(bf);
    } else if (list) {
        // A list of the other style is restyled as a whole, not just this paragraph.
        QTextListFormat f = list->format();
        f.setStyle(QTextListFormat::Style(style));
        list->setFormat(f);
    } else {
        QTextListFormat f;
        f.setStyle(QTextListFormat::Style(style));
        // A new list sits one level deeper than the paragraph's own indent.
        f.setIndent(c.blockFormat().indent() + 1);
        c.createList(f);
    }
    c.endEditBlock();
    refresh();
    editor_->setFocus();
}

void RichTextToolBar::refresh() {
    const QTextCharFormat f = editor_->currentCharFormat();
    const QFont font = f.font();
    {
        // The blockers silence the combos' own change signals while they are set, and they end at
        // the closing brace.
        const QSignalBlocker b1(font_), b2(size_);
        font_->setCurrentFont(font);
        // A format with no point size, such as one set in pixels, reports a non-positive value and
        // is shown as 10.
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
        size_->setEditText(QString::number(points));
    }
    bold_->setChecked(font.bold());
    italic_->setChecked(font.italic());
    underline_->setChecked(font.underline());
    const Qt::Alignment a = editor_->alignment();
    // Checked in this order; an alignment with none of these flags falls to left.
    if (a & Qt::AlignHCenter)
        center_->setChecked(true);
    else if (a & Qt::AlignRight)
        right_->setChecked(true);
    else if (a & Qt::AlignJustify)
        justify_->setChecked(true);
    else
        left_->setChecked(true);
    const QTextList* list = editor_->textCursor().currentList();
    // Each list button is checked only for its own style, so a list of another style checks
    // neither.
    bullets_->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
    numbers_->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
}
