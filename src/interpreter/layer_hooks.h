// Connects the lower layers to the tables and handlers above them: the
// command tables for the parser, and what follows the matrix's events.
#pragma once

// Registers the command tables and every hook; start-up calls it first.
void RegisterLayerHooks();
