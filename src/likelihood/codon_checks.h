// Before a run: the characters of codon divisions must form whole triplets
// and those of doublet divisions whole pairs; each group gets its number in
// charId, which the site patterns read.
#pragma once

// Checks every DNA or RNA division whose nucmodel is Codon or Doublet and
// numbers its groups (charId is cleared first). Returns 0, or 1 after the
// first failed check with its message.
int CheckCodonDoubletChars();
