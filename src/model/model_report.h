// The model report: each division's model in words, the table of active
// parameters and one block per parameter with its prior.
#pragma once

// Numbers the parameters (AssignParamNumbers), then prints the report.
// Returns 0, or 1 when the numbering failed.
int PrintModelSettings();

// The Showmodel command. Returns 0 or 1.
int DoShowmodel();
