#pragma once

#include <QToolBar>

class QAction;
class QComboBox;
class QFontComboBox;
class QMenu;
class QTextCharFormat;
class QTextEdit;

// The formatting commands of the template designer on a text edit: font, size, bold, italic,
// underline, alignment, text and background colour, bulleted and numbered lists.
class RichTextToolBar : public QToolBar {
    Q_OBJECT
public:
    RichTextToolBar(QTextEdit* editor, QWidget* parent = nullptr);

    void refresh(); // show the format at the cursor

private:
    QAction* toggle(const QString& name, const QString& text, const QString& tip, const QKeySequence& key);
    QMenu* colourMenu(const QString& name, bool background);
    void mergeFormat(const QTextCharFormat& format);
    void setAlignment(Qt::Alignment alignment);
    void toggleList(int style);

    QTextEdit* editor_;
    QFontComboBox* font_;
    QComboBox* size_;
    QAction *bold_, *italic_, *underline_;
    QAction *left_, *center_, *right_, *justify_;
    QAction *bullets_, *numbers_;
};
