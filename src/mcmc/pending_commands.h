// Handlers of commands that are not built yet: each says so and fails.
// A handler moves out of this file when its command is built.
#pragma once

// The command table finds DoMcmc here while it still names this header.
#include "mcmc/mcmc_command.h"

int DoProps();
