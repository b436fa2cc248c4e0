#include "mcmc/move_kinds.h"

void ResetProposalSettings() {}
