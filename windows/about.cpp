/*
 * Builds the About dialog at a fixed size. It first calls Pictures::ensureLoaded, then loads the
 * form and gives each label its own font and colour. Each label is then sized to its text, OK is
 * wired to accept, and the dialog is centred on the primary screen's available area.
 */
#include "about.h"

#include "Dialogs.h"
#include "KelvoraVersion.h"
#include "Pictures.h"

#include <QGuiApplication>
#include <QScreen>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    Pictures::ensureLoaded();
    setupUi(this);
    setWindowFlags(Dialogs::FixedSizeDialog);
    setFixedSize(352, 245);
    setFont(Pictures::font(QStringLiteral("MS Sans Serif"), 11));

    ProductName->setFont(Pictures::font(QStringLiteral("Tahoma"), 16, true));
    ProductName->setStyleSheet(QStringLiteral("QLabel { color: #000080; background-color: #c0c0c0; }"));
    // The version text comes from KelvoraVersion and is read as Latin-1.
    Version->setText(QStringLiteral("Version : ") + QLatin1String(KelvoraVersion));
    Version->setFont(Pictures::font(QStringLiteral("Tahoma"), 11, true));
    Label5->setFont(Pictures::font(QStringLiteral("Tahoma"), 11, true));
    Label7->setFont(Pictures::font(QStringLiteral("Verdana"), 11, true));
    Label7->setStyleSheet(QStringLiteral("QLabel { color: #0000ff; }"));
    // A bold copy of the dialog font set above, so Comments keeps that face and size.
    QFont bold = font();
    bold.setBold(true);
    Comments->setFont(bold);
    Comments->setStyleSheet(QStringLiteral("QLabel { color: #800000; }"));
    // Labels size to their text, as the design's auto-sized labels do.
    for (QLabel* l : {ProductName, Version, Label3, Label4, Label5, Label6, Label7, Comments, Label1, Label2})
        l->adjustSize();

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // When there is no primary screen the dialog is not moved.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
