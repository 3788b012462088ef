/*
 * Builds the Turkish notice text that is shown or printed in place of a picture that cannot be
 * displayed.
 */
#include "ReportPicture.h"

QString ReportPicture::notice(const QString& problem) {
    return QStringLiteral("[Resim gösterilemiyor: %1]").arg(problem);
}
