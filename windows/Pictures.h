#pragma once

#include <QFont>
#include <QString>

// The program's own pictures (resources/pictures, compiled into the window library) and the pixel fonts
// the window designs name.
namespace Pictures {
// Registers the compiled-in pictures; a static library's resources are not registered on their own.
// Cheap to call again; every window that shows a picture calls it before building itself.
void ensureLoaded();
// A font of the given family at a character height in pixels (the designs give sizes at 96 dpi).
QFont font(const QString& family, int pixelSize, bool bold = false);
} // namespace Pictures
