#pragma once

// The window designs name Windows fonts; map them to the metric-alike fonts a Debian desktop has.
namespace Fonts {
void installSubstitutes();
}
