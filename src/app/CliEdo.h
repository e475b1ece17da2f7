#pragma once
#include "app/Cli.h"
#include "signature/Signatory.h"

// The EDO Lite verbs, on the logic of the "  ЭДО" tab and the document viewer:
// `edo-list` the journals, `edo-get` downloads, `edo-sign` signing, `edo-codes` the codes of a
// document loaded into the code table.
int runEdoList(CliContext& ctx);
int runEdoGet(CliContext& ctx);
int runEdoSign(CliContext& ctx);
int runEdoCodes(CliContext& ctx);

const QList<CliOption>& edoListOptions();
const QList<CliOption>& edoGetOptions();
const QList<CliOption>& edoSignOptions();
const QList<CliOption>& edoCodesOptions();

// The signer dialog's answer on the command line: the defaults with --signer "Фамилия Имя
// Отчество" and --post applied; false (message in *error) without surname and name.
bool signerWithOptions(const CliArgs& o, Signatory defaults, Signatory* out, QString* error);
