#include "PictureFileDialog.h"

#include "CatalogueFiles.h"
#include "DatabaseError.h"
#include "NameOnlyIconProvider.h"
#include "PictureDecoder.h"
#include "PictureFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>

namespace {

constexpr int PreviewSide = 200;

void showPreview(QLabel* preview, const QString& path) {
    preview->setPixmap(QPixmap());
    preview->setText(QString());
    const QFileInfo info(path);
    // A file of the open catalogue is no picture, and reading it would drop the engine's locks on it.
    if (path.isEmpty() || !info.isFile() || CatalogueFiles::isInUse(path))
        return;
    // Read as a picture is read when chosen (a regular file within the size limit, never a catalogue
    // file) and decoded only at the size shown by the program's one decoder.
    QImage image;
    try {
        image = PictureDecoder::decode(PictureFile::read(path), QSize(PreviewSide, PreviewSide));
    } catch (const DatabaseError&) {
    }
    if (image.isNull()) {
        preview->setText(QStringLiteral("Önizleme yok"));
        return;
    }
    preview->setPixmap(QPixmap::fromImage(image));
}

} // namespace

QString PictureFileDialog::allPicturesFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    patterns.removeDuplicates();
    patterns.sort();
    return QStringLiteral("Tüm resimler (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QStringList PictureFileDialog::patterns(const QString& filter) {
    static const QRegularExpression bracketed(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const auto m = bracketed.match(filter);
    const QString list = m.hasMatch() ? m.captured(1) : filter;
    return list.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
}

QString PictureFileDialog::getOpenFileName(QWidget* parent, const Dialogs::FileRequest& request) {
    QFileDialog dlg(parent, request.caption, QDir::rootPath());
    NameOnlyIconProvider::attach(dlg, request.directory);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(request.filters);

    // The dialog splits a filter's patterns at spaces only; give its file list the semicolon-joined
    // ones too, after it has applied its own reading of the chosen entry.
    auto* model = dlg.findChild<QFileSystemModel*>();
    const auto applyFilter = [model](const QString& filter) {
        if (model)
            model->setNameFilters(patterns(filter));
    };
    if (!request.filters.isEmpty())
        applyFilter(request.filters.constFirst());
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, applyFilter);

    auto* preview = new QLabel(&dlg);
    preview->setObjectName(QStringLiteral("Preview"));
    preview->setFixedSize(PreviewSide + 8, PreviewSide + 8);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1, Qt::AlignTop);
    // Room for the preview beside a file list of the usual width.
    dlg.resize(std::max(dlg.sizeHint().width() + PreviewSide, 820), std::max(dlg.sizeHint().height(), 460));
    QObject::connect(&dlg, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { showPreview(preview, path); });

    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}
