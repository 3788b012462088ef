#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

// Deterministic mutations of seed inputs: input number n of a run with seed s is always the same bytes,
// so a crash or hang found by a worker process can be written out again by the supervisor.
class Mutator {
public:
    enum class Kind { Picture, Template };
    struct Input {
        Kind kind;
        QByteArray bytes;
        int seed; // which seed file it came from
    };

    Mutator(QList<QByteArray> pictures, QList<QByteArray> templates, uint64_t runSeed);
    Input make(uint64_t n) const;

private:
    QByteArray mutateBytes(QByteArray b, uint64_t& state) const;
    QByteArray mutateTemplate(QByteArray b, uint64_t& state) const;

    QList<QByteArray> pictures_, templates_;
    uint64_t runSeed_;
};
