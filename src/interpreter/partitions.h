// Partition, Databreaks and Pairs: divisions of the characters, breaks in
// the sequence and doublet pairs.
#pragma once

extern int newPartDivision;   // 0-based division whose list is being read
extern int pairCounter;       // number of the pair being read
extern int pairFirstPending;  // 1: the next number is a pair's first member
extern int pairFirstMember;   // first member read, printed with the second

// Number of distinct division numbers (1 to 32) among the characters of
// partition p (1-based).
int CountDivisions(int p);

int DoPartition();
int DoPartitionParm(const char *parmName, const char *token);
int DoDatabreaks();
int DoDatabreaksParm(const char *parmName, const char *token);
int DoPairs();
int DoPairsParm(const char *parmName, const char *token);
