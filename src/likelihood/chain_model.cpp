/*
 * Storage for the division records and the current state copies.
 */
#include "likelihood/chain_model.h"

ChainModel chainModels[MAX_DIVISIONS];
int curState[MAX_CHAIN_SLOTS];
