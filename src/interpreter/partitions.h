// Partition, Databreaks and Pairs: divisions of the characters, breaks in
// the sequence and doublet pairs.
#pragma once

// Number of distinct division numbers (1 to 32) among the characters of
// partition p (1-based).
int CountDivisions(int p);

int DoPartition();
int DoPartitionParm(const char *parmName, const char *token);
int DoDatabreaks();
int DoDatabreaksParm(const char *parmName, const char *token);
int DoPairs();
int DoPairsParm(const char *parmName, const char *token);
