#pragma once
#include "app/Cli.h"

// The order station verbs: they do what the "  СУЗ  " tab of the GIS MT window does.
// `suz-create` creates orders from an order-line file and prints each orderId,
// `suz-orders` prints the order list (and checks availability, saves the registry),
// `suz-codes` downloads issued codes into files and prints their paths,
// `suz-close` closes a sub-order.
int runSuzCreate(CliContext& ctx);
int runSuzOrders(CliContext& ctx);
int runSuzCodes(CliContext& ctx);
int runSuzClose(CliContext& ctx);
