/*
 * Begins a read snapshot only when the connection is open and none is already open, so a nested
 * snapshot shares the outer one and only the object that began it ends it.
 */
#include "ReadSnapshot.h"

#include "Backend.h"
#include "Connection.h"

ReadSnapshot::ReadSnapshot(Connection& connection) : connection_(connection) {
    if (connection_.isOpen() && !connection_.readBatchOpen && connection_.backend().beginRead()) {
        connection_.readBatchOpen = true;
        owner_ = true;
    }
}

ReadSnapshot::~ReadSnapshot() {
    if (owner_)
        end(connection_);
}

void ReadSnapshot::end(Connection& connection) {
    if (!connection.readBatchOpen)
        return;
    connection.readBatchOpen = false;
    if (connection.isOpen())
        connection.backend().endRead();
}
