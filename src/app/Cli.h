#pragma once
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
    QByteArray out;
    QByteArray err;
    void print(const QString& line) { out += line.toUtf8() + '\n'; }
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
};

// Every verb the program knows; subsystems add theirs to the list in Cli.cpp.
const QList<CliVerb>& cliVerbs();
const CliVerb* findVerb(const QString& name);

int runSplitCode(CliContext& ctx);
