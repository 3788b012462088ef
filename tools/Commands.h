#pragma once

#include <QStringList>
#include <QTextStream>

// The sub-commands of kelvora-db. Each takes the arguments after its name and returns the exit code;
// messages go to out (results) and err (errors), in Turkish.
struct CommandIo {
    QTextStream& out;
    QTextStream& err;
    QTextStream& in; // passwords with --password-stdin
};

// init [DIR]
int cmdInit(const QStringList& args, CommandIo& io);
// init --server CONNINFO [DIR]: the catalogue on a PostgreSQL server, and DIR/Sunucu.ini naming it
int cmdInitServer(const QStringList& args, CommandIo& io);
// push [DIR] --server CONNINFO: DIR's DATA.tnv into an empty server catalogue
int cmdPush(const QStringList& args, CommandIo& io);
// pull --server CONNINFO [DIR]: a server catalogue into a new DATA.tnv
int cmdPull(const QStringList& args, CommandIo& io);
// demo [DIR]
int cmdDemo(const QStringList& args, CommandIo& io);
// generate --plants N --diseases M [--pictures] [DIR]
int cmdGenerate(const QStringList& args, CommandIo& io);
// user add|passwd|list|remove ...
int cmdUser(const QStringList& args, CommandIo& io);
// import-jet OLD.tnv [DIR] [--replace]
int cmdImportJet(const QStringList& args, CommandIo& io);
// check [DIR] [--repair]
int cmdCheck(const QStringList& args, CommandIo& io);
// search "WORDS" [--catalogue C] [--limit N] [--json] [DIR]
int cmdSearch(const QStringList& args, CommandIo& io);
// pdf diseases|plants OUT.pdf [--template F] [--search F=P]
int cmdPdf(const QStringList& args, CommandIo& io);
// backup [DIR] [FILE]
int cmdBackup(const QStringList& args, CommandIo& io);
// restore FILE [DIR]
int cmdRestore(const QStringList& args, CommandIo& io);
// What backup and restore say on a server catalogue's folder (Sunucu.ini); returns their exit code.
int refuseServerFolder(const QString& command, const QString& folder, CommandIo& io);
