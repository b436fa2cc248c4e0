// The Prset options that describe the tree rather than the substitution
// process: the topology prior with its constraints, the branch-length prior
// and the parameters of the clock tree priors. They take every listed
// division whatever its data type.
#pragma once

#include "model/prset.h"

// Topologypr=Uniform or Topologypr=Constraints(<numbers and names>).
int ReadTopologyprToken(const char *token);

// Brlenspr=Unconstrained:Uniform(min,max), Unconstrained:Exponential(rate),
// Clock:Uniform, Clock:Birthdeath or Clock:Coalescence.
int ReadBrlensprToken(const char *token);

// Sampleprob=<probability above 0, at most 1>.
int ReadSampleprobToken(const char *token);

// Speciationpr, Extinctionpr, Thetapr, Growthpr and Calwaitpr, written in
// the common distribution grammar; nullptr for any other name.
const PriorOption *FindClockPrior(const char *parmName);
