#pragma once

class Connection;

// Holds one read snapshot over a run of moves (a report's walk), so that the engine takes its read lock once
// rather than once per record. A save or delete meanwhile ends the snapshot first (end()) and works as ever.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection& connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    // Ends any snapshot open on connection: the snapshot holds no changes, and a write started from a
    // snapshot older than another writer's commit would be refused.
    static void end(Connection& connection);

private:
    Connection& connection_;
    bool owner_ = false; // this object began the snapshot
};
