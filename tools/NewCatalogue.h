#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

struct CommandIo;

// How init, demo and generate make a new DATA.tnv: never over an existing one, and all or nothing. The
// catalogue is built in a hidden temporary file in the target folder and renamed onto DATA.tnv only
// when it is complete, so a failure (or a crash) never leaves a half-filled catalogue behind.
namespace NewCatalogue {
inline constexpr char FileName[] = "DATA.tnv";

enum ExitCode { Ok = 0, Failed = 1, BadArguments = 2 };

// A failure the user can fix: the message says what to do, with the exit code to return.
struct Refusal {
    QString message;
    int exitCode = Failed;
};

struct Options {
    QString folder;             // absolute
    bool writeTemplates = true; // Hasta.frf and Bitki.frf beside DATA.tnv, when missing
    bool bulk = false;          // no journal while filling: only for a file that is thrown away on failure
};

struct Result {
    QString path;                 // the new DATA.tnv
    QStringList templatesWritten; // file names
    QStringList templatesKept;    // already there, left alone
    QStringList staleRemoved;     // temporary files of killed commands, removed first
};

// Tells the user about the temporary files of killed commands that create removed (on io.err).
void reportStale(CommandIo& io, const QString& command, const Result& result);

// Reads "[DIR]" (at most one argument, no options) for command; throws Refusal (exit 2) otherwise.
// An empty result means the current folder.
QString folderArgument(const QString& command, const QStringList& args);

// Makes folder usable for a new catalogue: creates it when missing. Throws Refusal when it cannot be
// created or written, or when it already holds DATA.tnv. Returns the absolute path.
QString prepareFolder(const QString& folder);

// Creates the catalogue: the schema, then fill (may be empty) inside one transaction, then the default
// templates, then the rename. Throws Refusal or DatabaseError; leaves nothing behind on failure.
using Filler = std::function<void(QSqlDatabase&)>;
Result create(const Options& options, const Filler& fill);

// Writes the default report templates that folder lacks (the user's own stay), noting both in result;
// returns the files written.
QStringList writeTemplates(const QString& folder, Result& result);

// Runs body and turns its failures into a message on io.err and an exit code.
int guarded(const QString& command, CommandIo& io, const std::function<int()>& body);
} // namespace NewCatalogue
