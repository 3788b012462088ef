#pragma once

#include "PictureDecoder.h"

#include <QString>

// Pictures of plant records as the report reads them: through the program's one picture decoder.
// Decoding happens when a page is painted, at the size it is painted, and the image is dropped right after.
namespace ReportPicture {
using PictureDecoder::decode;
using PictureDecoder::fileBytes;
using PictureDecoder::probe;
using Probe = PictureDecoder::Probe;

// The notice printed in place of a picture that cannot be shown.
QString notice(const QString& problem);
} // namespace ReportPicture
