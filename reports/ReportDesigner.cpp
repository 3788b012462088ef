/*
 * Modal designer over a report's template: each section is edited as its own SafeTextDocument,
 * swapped into one shared QTextEdit as the section list changes. Toolbar commands insert field
 * references, page placeholders, pictures and tables at the cursor, each run through guarded.
 * Every edit marks the dialog modified and restarts a single-shot timer whose timeout rebuilds the
 * live preview from currentTemplate over the record set's current record. Save and Save As
 * assemble the same template, write it to a file and hand it to the Report; closing with unsaved
 * changes asks first.
 */
#include "ReportDesigner.h"

#include "DatabaseError.h"
#include "Dialogs.h"
#include "Guard.h"
#include "PageSetupDialog.h"
#include "RecordSet.h"
#include "Report.h"
#include "ReportBuilder.h"
#include "ReportView.h"
#include "RichTextToolBar.h"
#include "SafeTextDocument.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Preview rebuild delay after the last edit; each edit restarts the timer, so a burst of typing
// costs one rebuild.
constexpr int PreviewDelayMs = 400;
constexpr int PictureWidth = 280, PictureHeight = 210; // px at 96 dpi: about 7.4 × 5.6 cm

// Page header and footer are the sections without record fields, where page number and page count
// placeholders are enabled instead.
bool isPageSection(int s) {
    return s == ReportTemplate::PageHeader || s == ReportTemplate::PageFooter;
}

// An empty section is stored as an empty string rather than the HTML of an empty document.
QString htmlOf(const SafeTextDocument& doc) {
    return doc.isEmpty() ? QString() : doc.toHtml();
}

// Asks for two numbers in a small dialog; false when cancelled.
bool askNumbers(QWidget* parent, const QString& caption, const QString& first, int& a, const QString& second,
                int& b, int max) {
    // Both spin boxes run from 1 to max; a and b change only when the dialog is accepted.
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* one = new QSpinBox(&dialog);
    auto* two = new QSpinBox(&dialog);
    one->setRange(1, max);
    two->setRange(1, max);
    one->setValue(a);
    two->setValue(b);
    auto* form = new QFormLayout;
    form->addRow(first, one);
    form->addRow(second, two);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("İptal"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    a = one->value();
    b = two->value();
    return true;
}
} // namespace

ReportDesigner::ReportDesigner(Report& report, QWidget* parent) : QDialog(parent), report_(report) {
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(captionFor(report.title()));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    resize(1240, 820);
    // A working copy of the page setup: it reaches the report only through a saved template.
    page_ = report.content().pageSetup();

    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(PreviewDelayMs);
    connect(previewTimer_, &QTimer::timeout, this, [this] { refreshPreview(); });

    editor_ = new QTextEdit(this);
    editor_->setObjectName(QStringLiteral("editor"));
    editor_->setAcceptRichText(true);
    // One document per section, owned by the dialog; contentsChanged is connected after setHtml,
    // so loading the saved sections does not mark the dialog modified.
    for (int s = 0; s < ReportTemplate::SectionCount; ++s) {
        auto* doc = new SafeTextDocument(this);
        doc->setDefaultFont(ReportSection::defaultFont());
        doc->setHtml(report.content().section(ReportTemplate::Section(s)));
        doc->setModified(false);
        docs_[s] = doc;
        // Any change in any section marks the dialog modified and postpones the preview rebuild.
        connect(doc, &QTextDocument::contentsChanged, this, [this] {
            setModified(true);
            previewTimer_->start();
        });
    }

    // Commands.
    auto* fileBar = new QToolBar(this);
    fileBar->setObjectName(QStringLiteral("fileBar"));
    fileBar->addAction(command(QStringLiteral("actionSave"), QStringLiteral("Kaydet"), QKeySequence::Save,
                               [this] { save(); }));
    fileBar->addAction(command(QStringLiteral("actionSaveAs"), QStringLiteral("Farklı Kaydet…"),
                               QKeySequence::SaveAs, [this] { saveAs(); }));
    fileBar->addSeparator();
    fileBar->addAction(command(QStringLiteral("actionPageSetup"), QStringLiteral("Sayfa Düzeni…"),
                               QKeySequence(), [this] { editPageSetup(); }));
    fileBar->addSeparator();
    fileBar->addAction(command(QStringLiteral("actionUndo"), QStringLiteral("Geri Al"), QKeySequence::Undo,
                               [this] { editor_->undo(); }));
    fileBar->addAction(command(QStringLiteral("actionRedo"), QStringLiteral("Yinele"), QKeySequence::Redo,
                               [this] { editor_->redo(); }));
    fileBar->addSeparator();
    fileBar->addAction(command(QStringLiteral("actionClose"), QStringLiteral("Kapat"), QKeySequence(),
                               [this] { reject(); }));

    auto* insertBar = new QToolBar(this);
    insertBar->setObjectName(QStringLiteral("insertBar"));
    fieldMenu_ = new QMenu(this);
    fieldMenu_->setObjectName(QStringLiteral("fieldMenu"));
    auto* fieldButton = new QToolButton(this);
    fieldButton->setObjectName(QStringLiteral("fieldButton"));
    fieldButton->setText(QStringLiteral("Alan Ekle"));
    fieldButton->setPopupMode(QToolButton::InstantPopup);
    fieldButton->setMenu(fieldMenu_);
    insertBar->addWidget(fieldButton);
    // Kept as members so sectionChanged can enable them only in page sections.
    pageNumber_ = command(QStringLiteral("actionPageNumber"), QStringLiteral("Sayfa No"), QKeySequence(),
                          [this] { insertText(QStringLiteral("[#Sayfa]")); });
    pageCount_ = command(QStringLiteral("actionPageCount"), QStringLiteral("Sayfa Sayısı"), QKeySequence(),
                         [this] { insertText(QStringLiteral("[#Sayfalar]")); });
    insertBar->addAction(pageNumber_);
    insertBar->addAction(pageCount_);
    insertBar->addAction(command(QStringLiteral("actionDate"), QStringLiteral("Tarih"), QKeySequence(),
                                 [this] { insertText(QStringLiteral("[#Tarih]")); }));
    insertBar->addAction(command(QStringLiteral("actionTitle"), QStringLiteral("Rapor Adı"), QKeySequence(),
                                 [this] { insertText(QStringLiteral("[#Başlık]")); }));
    insertBar->addSeparator();
    auto* tableMenu = new QMenu(this);
    tableMenu->addAction(command(QStringLiteral("actionInsertTable"), QStringLiteral("Tablo ekle…"),
                                 QKeySequence(), [this] { insertTable(); }));
    tableMenu->addSeparator();
    // The number passed to editTable picks the change: 0 adds a row, 1 a column, 2 removes the
    // row, 3 the column.
    tableMenu->addAction(command(QStringLiteral("actionAddRow"), QStringLiteral("Satır ekle"), QKeySequence(),
                                 [this] { editTable(0); }));
    tableMenu->addAction(command(QStringLiteral("actionAddColumn"), QStringLiteral("Sütun ekle"),
                                 QKeySequence(), [this] { editTable(1); }));
    tableMenu->addAction(command(QStringLiteral("actionRemoveRow"), QStringLiteral("Satırı sil"),
                                 QKeySequence(), [this] { editTable(2); }));
    tableMenu->addAction(command(QStringLiteral("actionRemoveColumn"), QStringLiteral("Sütunu sil"),
                                 QKeySequence(), [this] { editTable(3); }));
    auto* tableButton = new QToolButton(this);
    tableButton->setText(QStringLiteral("Tablo"));
    tableButton->setPopupMode(QToolButton::InstantPopup);
    tableButton->setMenu(tableMenu);
    insertBar->addWidget(tableButton);
    // Enabled by the cursor handler only while the cursor stands on a field picture.
    pictureSize_ = command(QStringLiteral("actionPictureSize"), QStringLiteral("Resim Boyutu…"),
                           QKeySequence(), [this] { resizePicture(); });
    insertBar->addAction(pictureSize_);

    auto* formatBar = new RichTextToolBar(editor_, this);

    // Sections and fields on the left, the editor, the live preview on the right.
    sections_ = new QListWidget(this);
    sections_->setObjectName(QStringLiteral("sectionList"));
    for (int s = 0; s < ReportTemplate::SectionCount; ++s)
        sections_->addItem(ReportTemplate::sectionTitle(ReportTemplate::Section(s)));
    fields_ = new QListWidget(this);
    fields_->setObjectName(QStringLiteral("fieldList"));
    fields_->setToolTip(QStringLiteral("Eklemek için çift tıklayın"));
    // The field list and the field menu are filled once from the record set's fields; the caption
    // is appended when fieldCaption knows the field, and the item's user data keeps the bare field
    // name for insertion.
    for (const ReportField& f : ReportBuilder::fieldsOf(report.recordSet())) {
        const QString caption = fieldCaption(f.name);
        auto* item =
            new QListWidgetItem(caption.isEmpty() ? f.name : QStringLiteral("%1 – %2").arg(f.name, caption));
        item->setData(Qt::UserRole, f.name);
        fields_->addItem(item);
        fieldMenu_->addAction(item->text(), this, [this, name = f.name] { insertField(name); });
    }
    // Goes through guarded like the toolbar commands, since insertField may throw.
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        guarded([&] { insertField(item->data(Qt::UserRole).toString()); });
    });

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("<b>Bölümler</b>"), left));
    leftLayout->addWidget(sections_, 2);
    leftLayout->addWidget(new QLabel(QStringLiteral("<b>Alanlar</b> (eklemek için çift tıklayın)"), left));
    leftLayout->addWidget(fields_, 3);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(QStringLiteral("<b>Canlı önizleme</b> (geçerli kayıt)"), right));
    previewNote_ = new QLabel(right);
    previewNote_->setObjectName(QStringLiteral("previewNote"));
    previewNote_->setWordWrap(true);
    previewNote_->setStyleSheet(QStringLiteral("color:#b00020"));
    previewNote_->hide();
    rightLayout->addWidget(previewNote_);
    preview_ = new ReportView(right);
    preview_->setObjectName(QStringLiteral("livePreview"));
    rightLayout->addWidget(preview_, 1);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(editor_);
    splitter->addWidget(right);
    splitter->setSizes({220, 600, 420});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(fileBar);
    layout->addWidget(insertBar);
    layout->addWidget(formatBar);
    layout->addWidget(splitter, 1);

    connect(sections_, &QListWidget::currentRowChanged, this, [this] { sectionChanged(); });
    // Resizing is offered only for an image whose name SafeTextDocument maps back to a field.
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] {
        const QTextCharFormat f = editor_->textCursor().charFormat();
        pictureSize_->setEnabled(f.isImageFormat() &&
                                 !SafeTextDocument::fieldOfImage(f.toImageFormat().name()).isEmpty());
    });

    // Selecting the body fires currentRowChanged, which puts its document into the editor;
    // setModified(false) then writes the initial window title.
    selectSection(ReportTemplate::Body);
    setModified(false);
    refreshPreview();
}

ReportDesigner::~ReportDesigner() {
    // The view is detached before previewPages_ is destroyed, so it never points at freed pages.
    preview_->setPages(nullptr);
    editor_->setDocument(new QTextDocument(editor_)); // the section documents go with this window
}

QAction* ReportDesigner::command(const QString& name, const QString& text, const QKeySequence& key,
                                 std::function<void()> run) {
    // Added to the dialog as well as to a toolbar or menu, so its shortcut is part of the window's
    // actions.
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!key.isEmpty())
        action->setShortcut(key);
    // The function is copied into the slot; errors it throws are handled by guarded.
    connect(action, &QAction::triggered, this, [run] { guarded(run); });
    addAction(action);
    return action;
}

QString ReportDesigner::fieldCaption(const QString& field) const {
    // Unknown fields give an empty caption, shown by the list as the bare field name.
    static const QHash<QString, QString> captions{
        {QStringLiteral("Id"), QStringLiteral("Kayıt numarası")},
        {QStringLiteral("Tarih"), QStringLiteral("Tarih")},
        {QStringLiteral("GenelAdi"), QStringLiteral("Genel adı")},
        {QStringLiteral("LatinceAdi"), QStringLiteral("Latince adı")},
        {QStringLiteral("YerelAdi"), QStringLiteral("Yöresel adları")},
        {QStringLiteral("Formuller"), QStringLiteral("TANIMI - MAKALELER")},
        {QStringLiteral("HSekli"), QStringLiteral("FAYDALI DROGLAR - FORMÜLLER")},
        {QStringLiteral("Usekli"), QStringLiteral("UYARILAR")},
        {QStringLiteral("Uyari"), QStringLiteral("NOTLAR")},
        {QStringLiteral("Bilesenleri"), QStringLiteral("Özellikleri")},
        {QStringLiteral("Faydalari"), QStringLiteral("Endiksiyonları - Faydaları")},
        {QStringLiteral("Kullanilis"), QStringLiteral("Hazırlanışı")},
        {QStringLiteral("Ohastalik"), QStringLiteral("Önerilen Hastalıklar")},
        {QStringLiteral("ToplamaYeri"), QStringLiteral("Toplama Zamanı ve Bulunduğu Yerler")},
        {QStringLiteral("Resim"), QStringLiteral("Resim")},
        {QStringLiteral("Notlar"), QStringLiteral("Notlar")},
    };
    return captions.value(field);
}

ReportTemplate ReportDesigner::currentTemplate() const {
    // Starts from a blank template, so the result holds only the working page setup and the
    // section documents' HTML.
    ReportTemplate t = ReportTemplate::blank();
    t.setPageSetup(page_);
    for (int s = 0; s < ReportTemplate::SectionCount; ++s)
        t.setSection(ReportTemplate::Section(s), htmlOf(*docs_[s]));
    return t;
}

void ReportDesigner::selectSection(ReportTemplate::Section section) {
    sections_->setCurrentRow(section);
}

void ReportDesigner::sectionChanged() {
    // No current row reads as -1 and falls back to the first section.
    const int s = qMax(0, sections_->currentRow());
    editor_->setDocument(docs_[s]);
    const bool page = isPageSection(s);
    fields_->setEnabled(!page);
    fieldMenu_->setEnabled(!page);
    fields_->setToolTip(page ? QStringLiteral("Sayfa üst ve alt bilgisinde alan kullanılamaz")
                             : QStringLiteral("Eklemek için çift tıklayın"));
    pageNumber_->setEnabled(page);
    pageCount_->setEnabled(page);
    editor_->setFocus();
}

void ReportDesigner::setModified(bool modified) {
    modified_ = modified;
    // The title shows the file name, or "adsız" without one, and a trailing star while modified.
    const QString file = report_.fileName().isEmpty() ? QStringLiteral("adsız") : report_.fileName();
    setWindowTitle(captionFor(report_.title()) +
                   QStringLiteral(" [%1]%2").arg(file, modified ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::insertText(const QString& text) {
    editor_->textCursor().insertText(text);
    editor_->setFocus();
}

void ReportDesigner::insertField(const QString& field) {
    // Checked here as well as by disabling the list, since the field menu action also reaches this
    // method.
    if (isPageSection(sections_->currentRow()))
        throw DatabaseError(
            QStringLiteral("Sayfa üst ve alt bilgisinde alan kullanılamaz; alanları kayıt gövdesine, "
                           "rapor başlığına ya da rapor sonuna ekleyin"));
    bool picture = false;
    // A name not in the record set's fields is inserted as text.
    for (const ReportField& f : ReportBuilder::fieldsOf(report_.recordSet()))
        if (f.name == field)
            picture = f.picture;
    if (!picture) {
        // A text field goes in as its name in brackets, such as [GenelAdi].
        insertText(QLatin1Char('[') + field + QLatin1Char(']'));
        return;
    }
    QTextImageFormat image;
    // A picture field goes in as an image named after the field, at the default size until
    // resized.
    image.setName(SafeTextDocument::fieldImageName(field));
    image.setWidth(PictureWidth);
    image.setHeight(PictureHeight);
    editor_->textCursor().insertImage(image);
    editor_->setFocus();
}

void ReportDesigner::resizePicture() {
    QTextCursor c = editor_->textCursor();
    QTextCharFormat f = c.charFormat();
    if (!f.isImageFormat())
        return;
    QTextImageFormat image = f.toImageFormat();
    // An image without its own width or height starts the dialog at the defaults.
    int w = int(image.width() > 0 ? image.width() : PictureWidth);
    int h = int(image.height() > 0 ? image.height() : PictureHeight);
    if (!askNumbers(this, QStringLiteral("Resim Boyutu"), QStringLiteral("Genişlik (piksel):"), w,
                    QStringLiteral("Yükseklik (piksel):"), h, 2000))
        return;
    image.setWidth(w);
    image.setHeight(h);
    // The cursor stands after the picture: select it to change its format.
    c.setPosition(c.position() - 1, QTextCursor::KeepAnchor);
    c.setCharFormat(image);
}

void ReportDesigner::insertTable() {
    int rows = 2, columns = 2;
    if (!askNumbers(this, QStringLiteral("Tablo Ekle"), QStringLiteral("Satır sayısı:"), rows,
                    QStringLiteral("Sütun sayısı:"), columns, 50))
        return;
    QTextTableFormat f;
    // New tables span the full width with collapsed single-pixel solid borders and 4 px cell
    // padding.
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setCellPadding(4);
    f.setCellSpacing(0);
    f.setBorder(1);
    f.setBorderBrush(QColor(0x9e, 0xa8, 0x9f));
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderCollapse(true);
    editor_->textCursor().insertTable(rows, columns, f);
    editor_->setFocus();
}

void ReportDesigner::editTable(int change) {
    QTextCursor c = editor_->textCursor();
    QTextTable* table = c.currentTable();
    // Table commands need the cursor inside a table; the error text says so.
    if (!table)
        throw DatabaseError(QStringLiteral("İmleç bir tablonun içinde değil"));
    const QTextTableCell cell = table->cellAt(c);
    switch (change) {
    case 0:
        // Rows and columns are added after the cursor's cell and removed at it.
        table->insertRows(cell.row() + 1, 1);
        break;
    case 1:
        table->insertColumns(cell.column() + 1, 1);
        break;
    case 2:
        table->removeRows(cell.row(), 1);
        break;
    case 3:
        table->removeColumns(cell.column(), 1);
        break;
    }
}

void ReportDesigner::editPageSetup() {
    PageSetupDialog dialog(page_, this);
    // Cancelled or unchanged: neither modified nor rebuilt.
    if (dialog.exec() != QDialog::Accepted || dialog.setup() == page_)
        return;
    page_ = dialog.setup();
    setModified(true);
    refreshPreview();
}

void ReportDesigner::refreshPreview() {
    // Stopped so a pending timeout does not rebuild the same state again.
    previewTimer_->stop();
    try {
        auto pages = ReportBuilder::currentRecord(currentTemplate(), report_.recordSet(), report_.title());
        // The view switches to the new pages before previewPages_ releases the old ones.
        preview_->setPages(pages.get());
        previewPages_ = std::move(pages);
        previewNote_->hide();
    } catch (const std::exception& e) {
        previewNote_->setText(exceptionMessage(e));
        previewNote_->show();
    }
}

bool ReportDesigner::writeTo(const QString& fileName) {
    const ReportTemplate t = currentTemplate();
    // Written first: if saving throws, the report's content and the modified mark stay as they
    // were.
    t.saveToFile(fileName);
    report_.setContent(t);
    setModified(false);
    return true;
}

bool ReportDesigner::save() {
    // A template never saved has no file yet: Save acts as Save As.
    if (report_.fileName().isEmpty())
        return saveAs();
    return writeTo(report_.fileName());
}

bool ReportDesigner::saveAs() {
    Dialogs::FileRequest request;
    request.caption = QStringLiteral("Farklı Kaydet");
    // The dialog opens on the current file, or on the working directory for a new template.
    request.directory = report_.fileName().isEmpty() ? QDir::currentPath() : report_.fileName();
    request.filters = {QStringLiteral("Kelvora rapor şablonu (*.frf)"), QStringLiteral("Tüm dosyalar (*)")};
    request.defaultSuffix = QStringLiteral("frf");
    const QString file = Dialogs::instance().saveFile(this, request);
    // A cancelled file dialog saves nothing and returns false.
    if (file.isEmpty())
        return false;
    writeTo(file);
    report_.setFileName(file);
    // Repeated after setFileName so the window title shows the new file name.
    setModified(false);
    return true;
}

bool ReportDesigner::confirmClose() {
    // Nothing unsaved: closing goes ahead without a question.
    if (!modified_)
        return true;
    Dialogs::Message m;
    m.caption = captionFor(report_.title());
    m.text = QStringLiteral("Şablonda kaydedilmemiş değişiklikler var. Kapatmadan önce kaydedilsin mi?");
    m.icon = Dialogs::Icon::Question;
    m.buttons = {Dialogs::Button::Yes, Dialogs::Button::No, Dialogs::Button::Cancel};
    m.defaultButton = Dialogs::Button::Yes;
    m.escapeButton = Dialogs::Button::Cancel;
    switch (Dialogs::instance().message(this, m)) {
    case Dialogs::Button::Yes: {
        bool saved = false;
        // Closing goes ahead only when save returns true; a cancelled Save As or a failing save
        // keeps the window open.
        guarded([&] { saved = save(); });
        return saved;
    }
    case Dialogs::Button::No:
        return true;
    // Cancel or Escape keeps the designer open.
    default:
        return false;
    }
}

void ReportDesigner::reject() {
    // A second close request while the save question is open returns at once.
    if (closing_)
        return;
    closing_ = true;
    const bool close = confirmClose();
    closing_ = false;
    if (close)
        QDialog::reject();
}
