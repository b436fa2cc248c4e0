// Charstat, Taxastat and Showmatrix: the stored data as the user sees it.
#pragma once

// Characters shown by Charstat between two pauses.
constexpr int CHARSTAT_PAGE = 100;

int DoCharstat();
int DoTaxastat();
int DoShowmatrix();
