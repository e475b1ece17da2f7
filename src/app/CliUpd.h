#pragma once
#include "app/Cli.h"

// `upd (--out PATH | --send) ... CODEFILE...`: "Создать УПД для отгрузки" on the code files, the
// choices of the UPD window in a fixed order, then the draft file or the send.
int runUpd(CliContext& ctx);

// The verb's options (for the verb table).
const QList<CliOption>& updOptions();

// `edo-id`: the participant's own EDO Lite id, stored as EDO_ID and printed.
int runEdoId(CliContext& ctx);
