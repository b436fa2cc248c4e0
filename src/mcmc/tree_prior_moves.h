// The proposals of the tree-prior parameters: speciation, extinction, coalescence and growth.
#pragma once

#include "mcmc/move_kinds.h"

// Window and multiplier steps of each parameter, reflected into its bounds.
// The prior ratio joins the parameter's own prior and the tree priors that
// read it; 1 when a tree prior cannot be evaluated (the value stays).
int ProposeSpeciationWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning);
int ProposeSpeciationMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                                double *tuning);
int ProposeExtinctionWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning);
int ProposeExtinctionMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                                double *tuning);
int ProposeThetaWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *tuning);
int ProposeGrowthWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterTreePriorProposals(ProposeFn *byKind);
