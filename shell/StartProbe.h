#pragma once

// For checking an installed program without a person at the screen: with KELVORA_START_PROBE set, the
// program prints the windows it shows first (name and caption; a message box's text too) to standard output
// as soon as its first event loop runs, and then ends. Without it, nothing happens.
namespace StartProbe {
void arm();
} // namespace StartProbe
