// The distinct trees of a Sumt with their probabilities and credible sets,
// written to the ".trprobs" file.
#pragma once

// 0, or 1 after a message.
int SummarizeTreeProbs();
