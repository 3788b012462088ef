#pragma once

#include "Dialogs.h"

#include <QString>

class QWidget;

// The open-picture dialog behind Dialogs::openFile in picture mode: an open-file dialog with a preview
// of the picture under the cursor. Filter entries may join their patterns with semicolons
// ("All (*.jpg;*.jpeg;*.bmp)"), as the window designs spell them, and still list every file they name.
// The named file need not exist: whoever loads it reports a file it cannot open.
namespace PictureFileDialog {
QString getOpenFileName(QWidget* parent, const Dialogs::FileRequest& request); // empty when cancelled
// "Tüm resimler (*.bmp *.gif ... *.webp)": every format the program's picture decoder can show (Qt's
// image readers, not the metafiles), the first entry of the picture windows' filter lists.
QString allPicturesFilter();
// The patterns of one filter entry: "Label (*.a;*.b *.c)" gives *.a, *.b, *.c.
QStringList patterns(const QString& filter);
} // namespace PictureFileDialog
