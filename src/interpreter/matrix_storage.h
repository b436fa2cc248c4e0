// The character matrix and its per-taxon and per-character arrays.
#pragma once

// Frees the matrix and its arrays, then resets every setting.
int DeleteMatrix();
