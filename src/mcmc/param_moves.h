// The proposals of the model parameters: windows, multipliers, Dirichlet and beta draws.
//
// Every one keeps the ProposeFn contract of move_kinds.h. A proposal that
// draws a point outside the parameter's bounds or below a Dirichlet floor
// is refused as bounded_steps.h says, so the chain rejects it: raising or
// clamping the draw would give a point whose ratio nobody computed.
//
// Ratios and proportions (tratio, omega, the revmat rates and the raw rates
// of the rate multipliers) have their priors stated on the proportions of
// their n rates. A window or multiplier on a raw value therefore adds the
// Jacobian n (ln S - ln S') of the map to the proportions (S the sum of the
// n rates, the fixed reference included) to its log proposal ratio, which
// the heat leaves alone; the Dirichlet moves of the same parameter need no
// such term, and every kind of one parameter then targets one distribution.
#pragma once

#include "mcmc/move_kinds.h"

// Sets the entries of byKind (indexed by move kind) for the kinds built here.
void RegisterParamProposals(ProposeFn *byKind);

// Move kind of the multistate standard-character frequencies, the one kind
// beyond the 42 of the proposal cells' items.
constexpr int MOVE_MULTISTATE_FREQS_DIRICHLET = 42;

// Bounds and floors that the moves keep.
constexpr double RATIO_MIN = 0.01, RATIO_MAX = 100.0;          // tratio, omega, revmat rates
constexpr double RAW_RATE_MIN = 0.000001, RAW_RATE_MAX = 100.0; // raw rates of the rate multipliers
constexpr double SHAPE_MIN = 0.05, SHAPE_MAX = 50.0;
constexpr double SWITCH_RATE_MIN = 0.01, SWITCH_RATE_MAX = 100.0;
constexpr double SYMDIR_MIN = 0.000001, SYMDIR_MAX = 100.0;
constexpr double OMEGA_MAX = 100.0;
constexpr double M10_PARAM_MIN = 0.05, M10_PARAM_MAX = 100.0;
constexpr double M10_GAMMA_QUANTILE_MAX = 100.0; // of the 95 % quantile of the omega gamma
constexpr double RATIO_DIRICHLET_FLOOR = 0.000001;  // tratio, revmat, rate multipliers
constexpr double FREQ_DIRICHLET_FLOOR = 0.0001;     // state and category frequencies

int ProposeRatioWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *tuning);
int ProposeTratioMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning);
int ProposeOmegaMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning);
int ProposeTratioDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning);
int ProposeRevmatWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);
int ProposeRevmatMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning);
int ProposeRevmatDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning);
int ProposeStateFreqsDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                               double *lnProposalRatio, double *tuning);
int ProposeSymDirWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);
int ProposeSymDirMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                            double *tuning);
int ProposeShapeWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                       double *tuning);
int ProposeShapeMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning);
int ProposePinvarWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);
int ProposeAdgammaCorrWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                             double *tuning);
int ProposeSwitchRatesWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                             double *tuning);
int ProposeSwitchRatesMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                                 double *lnProposalRatio, double *tuning);
int ProposeRateMultWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                          double *tuning);
int ProposeRateMultMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                              double *tuning);
int ProposeRateMultDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                             double *tuning);
int ProposeOmega1Window(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);
int ProposeOmega2Window(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning);
int ProposeOmegaPlusWindow(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                           double *tuning);
int ProposeOmegaCatFreqs(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                         double *tuning);
int ProposeOmegaBetaMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                               double *lnProposalRatio, double *tuning);
int ProposeOmegaGammaMultiplier(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                                double *lnProposalRatio, double *tuning);
int ProposeAaModel(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                   double *tuning);
// One multistate character's frequencies, the character drawn uniformly.
int ProposeMultistateFreqsDirichlet(ParamRecord *param, int chain, int *seed, double *lnPriorRatio,
                                    double *lnProposalRatio, double *tuning);
