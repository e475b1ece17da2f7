#pragma once
#include "app/CliOptions.h"
#include "core/AppPaths.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

// Command-line verbs: `tarvenkol VERB ARGS...` works headless on the same logic as the windows.
// A verb writes UTF-8 to out, the program's message to err, and returns the exit status.
struct CliContext
{
    AppPaths paths;
    QStringList args; // after the verb, with --data-dir already removed
    CliArgs opts;     // args read against the verb's options
    QByteArray out;
    QByteArray err;
    // When set, output too large to hold goes there as it comes (main sets it to stdout).
    std::function<void(QByteArrayView)> stream;
    void print(const QString& line) { out += line.toUtf8() + '\n'; }
    void write(QByteArrayView bytes)
    {
        if (!stream) {
            out += bytes;
            return;
        }
        if (!out.isEmpty())
            stream(std::exchange(out, QByteArray()));
        stream(bytes);
    }
    int fail(const QString& message)
    {
        out.clear();
        err += message.toUtf8() + '\n';
        return 1;
    }
};

struct CliVerb
{
    const char* name;
    const char* usage;
    std::function<int(CliContext&)> run;
    QList<CliOption> options;
    // A verb that only reads and prints text runs without the window system's application
    // object (no platform plugin, fonts or printers to load).
    bool textOnly = false;
};

// A run whose input holds no code at all.
extern const QString kMsgNoCodes;

// The refusal of an output file that is also one of the inputs (it would be overwritten before
// or while it is read); empty when they differ.
QString outputIsInputText(const QString& output, const QStringList& inputs);

// A verb that sends a document or saves it takes `--send` or `--out FILE`, exactly one of them:
// the refusal when not (outName names the file in it), empty when so.
QString sendOrOutProblem(const CliArgs& opts, const QString& outName = QStringLiteral("ФАЙЛ"));
// The same for a verb whose result file is an XML document or its table as XLSX.
QString sendOrTableOutProblem(const CliArgs& opts);

// The end of a verb that saved its table as an XLSX file: the window's message, or the failure.
int tableSaved(CliContext& ctx, bool saved, const QString& out);

// Every verb the program knows; subsystems add theirs to the list in Cli.cpp.
const QList<CliVerb>& cliVerbs();
const CliVerb* findVerb(const QString& name);

// Reads ctx.args against the verb's options and runs it; --help prints the verb's help instead.
int runVerb(const CliVerb& verb, CliContext& ctx);

// Takes "--data-dir DIR" (or "--data-dir=DIR") out of args. False, with the message in *error,
// when the value is missing or the folder does not exist.
bool takeDataDir(QStringList& args, const QString& exeDir, AppPaths* paths, QString* error);

int runSplitCode(CliContext& ctx);
