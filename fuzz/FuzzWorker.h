#pragma once

#include "Mutator.h"

// The worker side of kelvora-fuzz: runs inputs from number `from` on, for ever, through the real picture
// decoder (the picture box's and the report's) and the real template reader and report layout. Before
// each input it prints "n kind peakKb" on stdout, so that the supervisor knows which input a crash or a
// hang belongs to.
namespace FuzzWorker {
int run(const Mutator& mutator, const QList<QByteArray>& pictures, quint64 from, qint64 memoryLimitMb);
}
