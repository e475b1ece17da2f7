#pragma once
#include "app/Cli.h"

// Verbs of the withdrawal, write-off and correction tabs and of the document viewer.
QList<CliVerb> circulationVerbs();

int runWriteOff(CliContext& ctx);
int runCorrectCodes(CliContext& ctx);
int runShowDoc(CliContext& ctx);
int runWithdraw(CliContext& ctx);
int runPlaces(CliContext& ctx);
