// Move kinds of a run and their proposal rates and tunings.
#pragma once

// Rates and tunings take their defaults.
void ResetProposalSettings();
