/*
 * Checks IsModelSame, which takes a parameter kind and two divisions and reports whether the
 * parameter applies to each and whether the two may share it. A table holds one row per rule: two
 * data types, a setup that edits the divisions, and the three expected answers. For each row the
 * divisions are built afresh, the setup runs on them, and the call is compared with the row.
 * Setups edit global state, the division settings and sometimes the link table, so the rebuilding
 * keeps rows independent. Separate tests cover the state count, a division compared with itself,
 * and kinds out of range.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "lset_support.h"
#include "model/link_table.h"
#include "model/model_sameness.h"

namespace {

using M = DivisionModel;
using Setup = std::function<void(M &, M &)>;

// The field must hold MODEL_WORD_SIZE characters; a longer word is cut to fit and still ends in a
// null.
void W(char *field, const char *word) { std::snprintf(field, MODEL_WORD_SIZE, "%s", word); }
// Takes a pointer to member so that one call sets the same word in both divisions. A later W on a
// or b alone then makes the single difference a row is about.
void Both(M &a, M &b, char (M::*field)[MODEL_WORD_SIZE], const char *word) {
    W(a.*field, word);
    W(b.*field, word);
}

struct Case {
    // Shown in the trace when a row fails, so it should identify the row by itself.
    const char *rule;
    int type1;
    int type2;
    // One of the PARAM_ kinds; it selects which settings are compared.
    int kind;
    // Receives the first and second division, already built with type1 and type2.
    Setup setup;
    // Whether the parameter exists for the first division at all; applies2 says the same for the
    // second. Both can be 1 with same 0, when each division has the parameter but their settings
    // differ.
    int applies1;
    int applies2;
    int same;
};

const int DNA = DATA_DNA, RNA = DATA_RNA, PROT = DATA_PROTEIN, STD = DATA_STANDARD, CONT = DATA_CONTINUOUS;

// This and the next four setups put both divisions in a state where some parameter applies: nst 2
// for tratio, nst 6 for revmat, Codon for omega, Gamma for shape.
void Nst2(M &a, M &b) { Both(a, b, &M::nst, "2"); }
void Nst6(M &a, M &b) { Both(a, b, &M::nst, "6"); }
void Codon(M &a, M &b) { Both(a, b, &M::nucmodel, "Codon"); }
void Doublet(M &a, M &b) { Both(a, b, &M::nucmodel, "Doublet"); }
void Gamma(M &a, M &b) { Both(a, b, &M::rates, "Gamma"); }
// Both words are needed, since the clock tree parameters apply only under a clock and each under
// its own prior. The extra argument means it is called from inside a row's lambda and not used as
// a Setup itself.
void Clock(M &a, M &b, const char *prior) {
    Both(a, b, &M::brlenspr, "Clock");
    Both(a, b, &M::clockpr, prior);
}
// The lambda copies both setups, so it stays valid in the table after this call returns. The
// second runs last and can override in one division what the first set in both, as when Gamma is
// followed by a Codon word in b alone.
Setup Then(Setup first, Setup second) {
    return [=](M &a, M &b) {
        first(a, b);
        second(a, b);
    };
}
// For rows that test the divisions exactly as they are built.
void Nothing(M &, M &) {}

// One row per rule of applicability and sameness; the second division is
// changed from the first unless the rule says otherwise.
const Case cases[] = {
    // Tratio
    {"tratio needs nst 2", DNA, DNA, PARAM_TRATIO, Nothing, 0, 0, 0},
    {"tratio shared", DNA, DNA, PARAM_TRATIO, Nst2, 1, 1, 1},
    {"tratio DNA with RNA", DNA, RNA, PARAM_TRATIO, Nst2, 1, 1, 1},
    {"tratio not protein", DNA, PROT, PARAM_TRATIO, Nst2, 1, 0, 0},
    {"tratio not parsimony", DNA, DNA, PARAM_TRATIO, Then(Nst2, [](M &, M &b) { W(b.parsmodel, "Yes"); }), 1, 0, 0},
    {"tratio beta against fixed", DNA, DNA, PARAM_TRATIO, Then(Nst2, [](M &, M &b) { W(b.tratiopr, "Fixed"); }), 1, 1,
     0},
    {"tratio beta beyond tolerance", DNA, DNA, PARAM_TRATIO,
     Then(Nst2, [](M &, M &b) { b.tratioprBeta[1] = 1.00002; }), 1, 1, 0},
    {"tratio beta within tolerance", DNA, DNA, PARAM_TRATIO,
     Then(Nst2, [](M &, M &b) { b.tratioprBeta[1] = 1.000005; }), 1, 1, 1},
    {"tratio fixed compares the value only", DNA, DNA, PARAM_TRATIO, Then(Nst2, [](M &a, M &b) {
         // With Fixed in both, the beta numbers are out of play, so 9.0 against the starting value
         // changes nothing. In the rows above, where beta is in force, 1.00002 separates the
         // divisions and 1.000005 does not, so numbers are compared with a small tolerance.
         Both(a, b, &M::tratiopr, "Fixed");
         b.tratioprBeta[0] = 9.0;
     }),
     1, 1, 1},
    // Revmat
    {"revmat needs nst 6", DNA, DNA, PARAM_REVMAT, Nst2, 0, 0, 0},
    {"revmat shared", DNA, DNA, PARAM_REVMAT, Nst6, 1, 1, 1},
    {"revmat dirichlet sixth value", DNA, DNA, PARAM_REVMAT,
     Then(Nst6, [](M &, M &b) { b.revmatprDirichlet[5] = 2.0; }), 1, 1, 0},
    {"revmat fixed rates", DNA, DNA, PARAM_REVMAT, Then(Nst6, [](M &a, M &b) {
         // Fixed must be set in both first, because the prior word decides which array is
         // compared; the row above reaches the Dirichlet values by leaving the word alone. One
         // differing rate out of six is enough.
         Both(a, b, &M::revmatpr, "Fixed");
         b.revmatprFixed[2] = 3.0;
     }),
     1, 1, 0},
    // Omega
    {"omega needs codon", DNA, DNA, PARAM_OMEGA, Nothing, 0, 0, 0},
    {"omega shared", DNA, RNA, PARAM_OMEGA, Codon, 1, 1, 1},
    {"omega variation differs", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &, M &b) { W(b.omegavar, "Ny98"); }), 1, 1, 0},
    {"omega equal fixed value", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &a, M &b) {
         // Once both priors are Fixed, the differing omegaprFixed alone stops the sharing.
         Both(a, b, &M::omegapr, "Fixed");
         b.omegaprFixed = 2.0;
     }),
     1, 1, 0},
    {"omega ny98 positive class", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &a, M &b) {
         // The prior word for this class is left as built, so the row relies on that word being
         // the one under which the exponential rate is read.
         Both(a, b, &M::omegavar, "Ny98");
         b.ny98omega3prExponential = 3.0;
     }),
     1, 1, 0},
    {"omega ny98 class frequencies", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &a, M &b) {
         // Under Ny98 the third class frequency counts. The M10 row below makes the same change to
         // the same element and expects it to be ignored.
         Both(a, b, &M::omegavar, "Ny98");
         b.codoncatfreqsDirichlet[2] = 3.0;
     }),
     1, 1, 0},
    {"omega m3 exponential carries no numbers", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &a, M &b) {
         // The word m3omegapr is left as built, and under it the fixed omegas are not read, so the
         // 0.5 has no effect.
         Both(a, b, &M::omegavar, "M3");
         b.m3omegaprFixed[0] = 0.5;
     }),
     1, 1, 1},
    {"omega m3 fixed omegas", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &a, M &b) {
         // Two words bring m3omegaprFixed into play: the M3 variation and a Fixed omega prior.
         // Dropping the second would turn this into the row above, with the opposite answer.
         Both(a, b, &M::omegavar, "M3");
         Both(a, b, &M::m3omegapr, "Fixed");
         b.m3omegaprFixed[2] = 4.0;
     }),
     1, 1, 0},
    {"omega m10 ignores the third frequency", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &a, M &b) {
         // Two changes are made and neither may count: the third frequency, and a uniform bound
         // that the beta prior, left as built, does not use.
         Both(a, b, &M::omegavar, "M10");
         b.codoncatfreqsDirichlet[2] = 3.0;
         b.m10betaprUniform[1] = 5.0;
     }),
     1, 1, 1},
    {"omega m10 first frequency", DNA, DNA, PARAM_OMEGA, Then(Codon, [](M &a, M &b) {
         // Same array as in the row above, but the first element, which M10 does compare.
         Both(a, b, &M::omegavar, "M10");
         b.codoncatfreqsDirichlet[0] = 3.0;
     }),
     1, 1, 0},
    // Statefreq
    {"statefreq shared", DNA, DNA, PARAM_STATEFREQ, Nothing, 1, 1, 1},
    {"statefreq DNA with RNA", DNA, RNA, PARAM_STATEFREQ, Nothing, 1, 1, 1},
    {"statefreq DNA with protein", DNA, PROT, PARAM_STATEFREQ, Nothing, 1, 1, 0},
    {"statefreq not continuous", DNA, CONT, PARAM_STATEFREQ, Nothing, 1, 0, 0},
    {"statefreq not parsimony", DNA, DNA, PARAM_STATEFREQ, [](M &a, M &) { W(a.parsmodel, "Yes"); }, 0, 1, 0},
    {"statefreq nucmodel", DNA, DNA, PARAM_STATEFREQ, [](M &, M &b) { W(b.nucmodel, "Doublet"); }, 1, 1, 0},
    {"statefreq covarion of 4by4", DNA, DNA, PARAM_STATEFREQ, [](M &, M &b) { W(b.covarion, "Yes"); }, 1, 1, 0},
    {"statefreq covarion of codons", DNA, DNA, PARAM_STATEFREQ,
     Then(Codon, [](M &, M &b) { W(b.covarion, "Yes"); }), 1, 1, 1},
    {"statefreq covarion of doublets", DNA, DNA, PARAM_STATEFREQ,
     Then(Doublet, [](M &, M &b) { W(b.covarion, "Yes"); }), 1, 1, 1},
    {"statefreq code of codons", DNA, DNA, PARAM_STATEFREQ, Then(Codon, [](M &, M &b) { W(b.code, "Yeast"); }), 1, 1,
     0},
    {"statefreq standard infinite ignores nbetacat", STD, STD, PARAM_STATEFREQ, [](M &, M &b) { b.nbetacat = 3; }, 1,
     1, 1},
    {"statefreq standard finite fixed compares nbetacat", STD, STD, PARAM_STATEFREQ, [](M &a, M &b) {
         // The row above leaves the hyperprior as built, and nbetacat is ignored. The same finite
         // value in both divisions brings nbetacat into the comparison and leaves it as the only
         // difference.
         a.symdirihyperprFixed = b.symdirihyperprFixed = 2.0;
         b.nbetacat = 3;
     },
     1, 1, 0},
    {"statefreq standard uniform compares nbetacat", STD, STD, PARAM_STATEFREQ, [](M &a, M &b) {
         // A Uniform hyperprior needs no fixed value for nbetacat to count.
         Both(a, b, &M::symdirihyperpr, "Uniform");
         b.nbetacat = 3;
     },
     1, 1, 0},
    {"statefreq standard hyperprior words", STD, STD, PARAM_STATEFREQ,
     [](M &, M &b) { W(b.symdirihyperpr, "Exponential"); }, 1, 1, 0},
    {"statefreq standard frequency prior", STD, STD, PARAM_STATEFREQ,
     [](M &, M &b) { b.statefreqprDirichlet[9] = 2.0; }, 1, 1, 0},
    {"statefreq protein models", PROT, PROT, PARAM_STATEFREQ, [](M &, M &b) { W(b.aamodel, "Wag"); }, 1, 1, 0},
    {"statefreq named protein model carries its own", PROT, PROT, PARAM_STATEFREQ, [](M &a, M &b) {
         // Both use the same named model, so the differing frequency priors are not looked at. The
         // Equalin row makes the same change and must answer 0.
         Both(a, b, &M::aamodel, "Wag");
         W(b.statefreqpr, "Fixed");
     },
     1, 1, 1},
    {"statefreq equalin compares the prior", PROT, PROT, PARAM_STATEFREQ, [](M &a, M &b) {
         Both(a, b, &M::aamodel, "Equalin");
         W(b.statefreqpr, "Fixed");
     },
     1, 1, 0},
    {"statefreq protein mixed against fixed", PROT, PROT, PARAM_STATEFREQ,
     [](M &, M &b) { W(b.aamodelpr, "Mixed"); }, 1, 1, 0},
    {"statefreq mixed proteins follow the aamodel links", PROT, PROT, PARAM_STATEFREQ, [](M &a, M &b) {
         // The second index is the division, so this gives division 1 a different aamodel link
         // from division 0; 7 only has to differ. The write goes to a global table and not to a or
         // b, and the next row expects equal links, so building the divisions has to restore it.
         Both(a, b, &M::aamodelpr, "Mixed");
         linkTable[PARAM_AAMODEL][1] = 7;
     },
     1, 1, 0},
    {"statefreq mixed proteins linked", PROT, PROT, PARAM_STATEFREQ, [](M &a, M &b) {
         // With mixed models and equal aamodel links, the differing frequency priors are ignored.
         Both(a, b, &M::aamodelpr, "Mixed");
         W(b.statefreqpr, "Fixed");
     },
     1, 1, 1},
    {"statefreq dirichlet against fixed", DNA, DNA, PARAM_STATEFREQ, [](M &, M &b) { W(b.statefreqpr, "Fixed"); }, 1,
     1, 0},
    {"statefreq dirichlet within the states", DNA, DNA, PARAM_STATEFREQ,
     [](M &, M &b) { b.statefreqprDirichlet[3] = 2.0; }, 1, 1, 0},
    {"statefreq dirichlet past the states", DNA, DNA, PARAM_STATEFREQ,
     [](M &, M &b) { b.statefreqprDirichlet[4] = 2.0; }, 1, 1, 1},
    {"statefreq fixed kinds", DNA, DNA, PARAM_STATEFREQ, [](M &a, M &b) {
         // Both priors are Fixed but the second takes its frequencies from another source. The
         // Dirichlet rows above show where that comparison stops: DNA has four states, so a change
         // at index 3 counts and one at index 4 does not.
         Both(a, b, &M::statefreqpr, "Fixed");
         W(b.statefreqprFixedType, "Empirical");
     },
     1, 1, 0},
    {"statefreq user frequencies", DNA, DNA, PARAM_STATEFREQ, [](M &a, M &b) {
         // The User type makes the stored frequencies matter. The next row changes the same number
         // with the type left as built and expects no effect.
         Both(a, b, &M::statefreqpr, "Fixed");
         Both(a, b, &M::statefreqprFixedType, "User");
         b.statefreqprFixed[0] = 0.4;
     },
     1, 1, 0},
    {"statefreq equal frequencies ignore the values", DNA, DNA, PARAM_STATEFREQ, [](M &a, M &b) {
         Both(a, b, &M::statefreqpr, "Fixed");
         b.statefreqprFixed[0] = 0.4;
     },
     1, 1, 1},
    // Shape
    {"shape needs gamma rates", DNA, DNA, PARAM_SHAPE, Nothing, 0, 0, 0},
    {"shape shared", DNA, DNA, PARAM_SHAPE, Gamma, 1, 1, 1},
    {"shape not propinv", DNA, DNA, PARAM_SHAPE, [](M &a, M &b) { Both(a, b, &M::rates, "Propinv"); }, 0, 0, 0},
    {"shape not codon", DNA, DNA, PARAM_SHAPE, Then(Gamma, [](M &, M &b) { W(b.nucmodel, "Codon"); }), 1, 0, 0},
    {"shape not continuous", DNA, CONT, PARAM_SHAPE, Gamma, 1, 0, 0},
    {"shape types", DNA, PROT, PARAM_SHAPE, Gamma, 1, 1, 0},
    {"shape categories", DNA, DNA, PARAM_SHAPE, Then(Gamma, [](M &, M &b) { b.ngammacat = 8; }), 1, 1, 0},
    {"shape exponential rate", DNA, DNA, PARAM_SHAPE, Then(Gamma, [](M &a, M &b) {
         // The exponential rate is read only when both shape priors say Exponential, so the word
         // goes in first.
         Both(a, b, &M::shapepr, "Exponential");
         b.shapeprExponential = 3.0;
     }),
     1, 1, 0},
    // Pinvar
    {"pinvar shared", DNA, DNA, PARAM_PINVAR, [](M &a, M &b) { Both(a, b, &M::rates, "Invgamma"); }, 1, 1, 1},
    {"pinvar needs invariable sites", DNA, DNA, PARAM_PINVAR, Gamma, 0, 0, 0},
    {"pinvar not covarion", DNA, DNA, PARAM_PINVAR, [](M &a, M &b) {
         // Propinv would give both divisions the parameter; covarion then takes it away from the
         // second, hence 1, 0.
         Both(a, b, &M::rates, "Propinv");
         W(b.covarion, "Yes");
     },
     1, 0, 0},
    // A doublet model has no covarion form, whatever Lset stored.
    {"pinvar doublet under covarion", DNA, RNA, PARAM_PINVAR, Then(Doublet, [](M &a, M &b) {
         Both(a, b, &M::rates, "Invgamma");
         W(a.covarion, "Yes");
     }),
     1, 1, 1},
    {"pinvar doublets differing in covarion", DNA, DNA, PARAM_PINVAR, Then(Doublet, [](M &a, M &b) {
         Both(a, b, &M::rates, "Propinv");
         W(b.covarion, "Yes");
     }),
     1, 1, 1},
    {"pinvar nucmodel", DNA, DNA, PARAM_PINVAR, [](M &a, M &b) {
         // Doublet does not remove the parameter here, so both apply flags stay 1, but divisions
         // with different nucleotide models cannot share it.
         Both(a, b, &M::rates, "Propinv");
         W(b.nucmodel, "Doublet");
     },
     1, 1, 0},
    {"pinvar fixed value", DNA, DNA, PARAM_PINVAR, [](M &a, M &b) {
         // Three settings lead to the value: rates that include invariable sites, a Fixed prior,
         // and then the number itself.
         Both(a, b, &M::rates, "Propinv");
         Both(a, b, &M::pinvarpr, "Fixed");
         b.pinvarprFixed = 0.3;
     },
     1, 1, 0},
    // Correlation
    {"correlation shared", DNA, DNA, PARAM_CORRELATION, [](M &a, M &b) { Both(a, b, &M::rates, "Adgamma"); }, 1, 1, 1},
    {"correlation of proteins", PROT, PROT, PARAM_CORRELATION, [](M &a, M &b) { Both(a, b, &M::rates, "Adgamma"); }, 1,
     1, 1},
    {"correlation not standard", DNA, STD, PARAM_CORRELATION, [](M &a, M &b) { Both(a, b, &M::rates, "Adgamma"); }, 1,
     0, 0},
    {"correlation covarion", DNA, DNA, PARAM_CORRELATION, [](M &a, M &b) {
         // Unlike pinvar above, the parameter still applies under covarion; a difference in
         // covarion only prevents sharing.
         Both(a, b, &M::rates, "Adgamma");
         W(b.covarion, "Yes");
     },
     1, 1, 0},
    {"correlation doublets differing in covarion", DNA, DNA, PARAM_CORRELATION, Then(Doublet, [](M &a, M &b) {
         // For doublets the covarion word is disregarded, so the change that separated the
         // divisions in the row above has no effect.
         Both(a, b, &M::rates, "Adgamma");
         W(b.covarion, "Yes");
     }),
     1, 1, 1},
    {"correlation uniform bounds", DNA, DNA, PARAM_CORRELATION, [](M &a, M &b) {
         // Only the lower bound moves; that is enough when the correlation prior is left as built.
         Both(a, b, &M::rates, "Adgamma");
         b.ratecorrprUniform[0] = -0.5;
     },
     1, 1, 0},
    // Switchrates
    {"switchrates need covarion", DNA, DNA, PARAM_SWITCHRATES, Nothing, 0, 0, 0},
    {"switchrates DNA with protein", DNA, PROT, PARAM_SWITCHRATES, [](M &a, M &b) { Both(a, b, &M::covarion, "Yes"); }, 1, 1, 0},
    {"switchrates DNA with RNA", DNA, RNA, PARAM_SWITCHRATES, [](M &a, M &b) { Both(a, b, &M::covarion, "Yes"); }, 1, 1,
     1},
    {"switchrates not doublet", DNA, DNA, PARAM_SWITCHRATES, [](M &a, M &b) {
         // Covarion is on in both, yet the doublet division has no switching rates, so only the
         // first applies.
         Both(a, b, &M::covarion, "Yes");
         W(b.nucmodel, "Doublet");
     },
     1, 0, 0},
    {"switchrates not for doublets", DNA, DNA, PARAM_SWITCHRATES,
     Then(Doublet, [](M &a, M &b) { Both(a, b, &M::covarion, "Yes"); }), 0, 0, 0},
    {"switchrates not standard", STD, STD, PARAM_SWITCHRATES, [](M &a, M &b) { Both(a, b, &M::covarion, "Yes"); }, 0,
     0, 0},
    {"switchrates fixed second rate", DNA, DNA, PARAM_SWITCHRATES, [](M &a, M &b) {
         // Changes the second of the two fixed rates, so a comparison that stopped after the first
         // would fail here.
         Both(a, b, &M::covarion, "Yes");
         Both(a, b, &M::covswitchpr, "Fixed");
         b.covswitchprFixed[1] = 2.0;
     },
     1, 1, 0},
    // Ratemultiplier
    {"rate multiplier needs a variable rate", DNA, DNA, PARAM_RATEMULTIPLIER, Nothing, 0, 0, 0},
    {"rate multiplier shared", DNA, PROT, PARAM_RATEMULTIPLIER, [](M &a, M &b) {
         // The Dirichlet number may differ, and so may the data types: DNA and protein share the
         // multiplier. What matters is the links, as the next two rows show.
         Both(a, b, &M::ratepr, "Dirichlet");
         b.rateprDirichlet = 4.0;
     },
     1, 1, 1},
    {"rate multiplier follows the brlens links", DNA, DNA, PARAM_RATEMULTIPLIER, [](M &a, M &b) {
         // Moves division 1 to another branch length link while its settings stay identical, so
         // the answer of 0 can come only from the link table.
         Both(a, b, &M::ratepr, "Dirichlet");
         linkTable[PARAM_BRLENS][1] = 3;
     },
     1, 1, 0},
    {"rate multiplier follows the topology links", DNA, DNA, PARAM_RATEMULTIPLIER, [](M &a, M &b) {
         Both(a, b, &M::ratepr, "Dirichlet");
         linkTable[PARAM_TOPOLOGY][1] = 3;
     },
     1, 1, 0},
    // Topology
    {"topology shared across types", DNA, CONT, PARAM_TOPOLOGY, Nothing, 1, 1, 1},
    {"topology constraint flags", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         // The flags matter only under the Constraints prior, which both divisions need. Index 29
         // is constraint number 30, so the comparison has to reach well past the first few flags.
         Both(a, b, &M::topologypr, "Constraints");
         b.topologyprConstraints[29] = 1;
     },
     1, 1, 0},
    {"topology uniform ignores constraint flags", DNA, DNA, PARAM_TOPOLOGY,
     [](M &, M &b) { b.topologyprConstraints[0] = 1; }, 1, 1, 1},
    {"topology prior words", DNA, DNA, PARAM_TOPOLOGY, [](M &, M &b) { W(b.topologypr, "Constraints"); }, 1, 1, 0},
    {"topology under parsimony compares no branch lengths", DNA, DNA, PARAM_TOPOLOGY, [](M &, M &b) {
         // One parsimony division is enough to skip the branch length priors. The next row makes
         // the same Clock change without parsimony and expects 0.
         W(b.parsmodel, "Yes");
         W(b.brlenspr, "Clock");
     },
     1, 1, 1},
    {"topology clock against unconstrained", DNA, DNA, PARAM_TOPOLOGY, [](M &, M &b) { W(b.brlenspr, "Clock"); }, 1, 1,
     0},
    {"topology exponential branch lengths", DNA, DNA, PARAM_TOPOLOGY, [](M &, M &b) { b.brlensprExponential = 5.0; },
     1, 1, 0},
    {"topology uniform branch lengths", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         // Both numbers differ, but the Uniform prior reads only the bounds. The row below keeps
         // just the exponential change and expects 1, which shows that the bound decides here.
         Both(a, b, &M::unconstrainedpr, "Uniform");
         b.brlensprExponential = 5.0;
         b.brlensprUniform[1] = 20.0;
     },
     1, 1, 0},
    {"topology uniform ignores the exponential rate", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         Both(a, b, &M::unconstrainedpr, "Uniform");
         b.brlensprExponential = 5.0;
     },
     1, 1, 1},
    {"topology clock priors", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         // The order matters: Clock writes both divisions, so running it after W would wipe out
         // the difference.
         Clock(a, b, "Birthdeath");
         W(b.clockpr, "Coalescence");
     },
     1, 1, 0},
    {"topology birth-death extinction", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         // Sampling also differs, but the next row changes it alone and expects 1, so the
         // extinction bound is what separates the divisions.
         Clock(a, b, "Birthdeath");
         b.extinctionprUniform[1] = 5.0;
         b.sampleprob = 0.5;
     },
     1, 1, 0},
    {"topology birth-death ignores sampling", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         Clock(a, b, "Birthdeath");
         b.sampleprob = 0.5;
     },
     1, 1, 1},
    {"topology coalescence theta", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         // Theta is part of the coalescence prior, so a difference in it also splits the topology.
         Clock(a, b, "Coalescence");
         b.thetaprUniform[0] = 1.0;
     },
     1, 1, 0},
    {"topology coalescence ignores growth", DNA, DNA, PARAM_TOPOLOGY, [](M &a, M &b) {
         // Growth does not split the topology even under coalescence, although the growth
         // parameter itself compares this same field further down.
         Clock(a, b, "Coalescence");
         b.growthprFixed = 2.0;
     },
     1, 1, 1},
    // Brlens
    {"brlens shared", DNA, STD, PARAM_BRLENS, Nothing, 1, 1, 1},
    {"brlens follow the topology links", DNA, DNA, PARAM_BRLENS, [](M &, M &) { linkTable[PARAM_TOPOLOGY][0] = 2; }, 1,
     1, 0},
    {"brlens follow the topology settings", DNA, DNA, PARAM_BRLENS, [](M &, M &b) { W(b.topologypr, "Constraints"); },
     1, 1, 0},
    // Clock tree priors
    {"speciation needs birth-death", DNA, DNA, PARAM_SPECIATIONRATE, [](M &a, M &b) { Clock(a, b, "Coalescence"); }, 0,
     0, 0},
    {"speciation shared", DNA, DNA, PARAM_SPECIATIONRATE, [](M &a, M &b) { Clock(a, b, "Birthdeath"); }, 1, 1, 1},
    {"speciation uniform bounds", DNA, DNA, PARAM_SPECIATIONRATE, [](M &a, M &b) {
         // The speciation prior is left as built, and under it the uniform bounds are the numbers
         // compared.
         Clock(a, b, "Birthdeath");
         b.speciationprUniform[1] = 3.0;
     },
     1, 1, 0},
    {"extinction not parsimony", DNA, DNA, PARAM_EXTINCTIONRATE, [](M &a, M &b) {
         // Parsimony in the first division alone removes the parameter there, which gives 0, 1 and
         // so no sharing.
         Clock(a, b, "Birthdeath");
         W(a.parsmodel, "Yes");
     },
     0, 1, 0},
    {"extinction fixed value", DNA, DNA, PARAM_EXTINCTIONRATE, [](M &a, M &b) {
         // Applicability comes from the clock words and the comparison from the Fixed word; both
         // are needed before the 0.5 can count.
         Clock(a, b, "Birthdeath");
         Both(a, b, &M::extinctionpr, "Fixed");
         b.extinctionprFixed = 0.5;
     },
     1, 1, 0},
    {"theta needs coalescence", DNA, DNA, PARAM_THETA, [](M &a, M &b) { Clock(a, b, "Birthdeath"); }, 0, 0, 0},
    {"theta exponential rate", DNA, DNA, PARAM_THETA, [](M &a, M &b) {
         // Coalescence makes theta apply, and the Exponential word selects which of its numbers is
         // read.
         Clock(a, b, "Coalescence");
         Both(a, b, &M::thetapr, "Exponential");
         b.thetaprExponential = 3.0;
     },
     1, 1, 0},
    {"growth shared", DNA, STD, PARAM_GROWTHRATE, [](M &a, M &b) { Clock(a, b, "Coalescence"); }, 1, 1, 1},
    {"growth fixed value", DNA, DNA, PARAM_GROWTHRATE, [](M &a, M &b) {
         // No prior word is set here, so the row relies on growthpr starting as the form that
         // reads growthprFixed.
         Clock(a, b, "Coalescence");
         b.growthprFixed = 1.0;
     },
     1, 1, 0},
    // Aamodel
    {"aamodel needs a mixture", PROT, PROT, PARAM_AAMODEL, Nothing, 0, 0, 0},
    {"aamodel mixtures shared", PROT, PROT, PARAM_AAMODEL, [](M &a, M &b) {
         // Two mixtures are shareable even when one model's weight differs; the weights are not
         // compared.
         Both(a, b, &M::aamodelpr, "Mixed");
         b.aamodelprMixed[3] = -2.0;
     },
     1, 1, 1},
    {"aamodel only protein", PROT, DNA, PARAM_AAMODEL, [](M &a, M &b) { Both(a, b, &M::aamodelpr, "Mixed"); }, 1, 0,
     0},
    // Brownian motion
    {"browncorr only continuous", CONT, DNA, PARAM_BROWNCORR, Nothing, 1, 0, 0},
    {"browncorr shared", CONT, CONT, PARAM_BROWNCORR, Nothing, 1, 1, 1},
    {"browncorr fixed value", CONT, CONT, PARAM_BROWNCORR, [](M &, M &b) { b.browncorrprFixed = 0.5; }, 1, 1, 0},
    {"brownscale gammamean", CONT, CONT, PARAM_BROWNSCALE, [](M &, M &b) { b.brownscaleprGamma[0] = 5.0; }, 1, 1, 1},
    {"brownscale gamma variance", CONT, CONT, PARAM_BROWNSCALE, [](M &a, M &b) {
         // The Gamma word in both brings the gamma numbers into play. The row named gammamean
         // changes the other gamma number without that word and expects no effect.
         Both(a, b, &M::brownscalepr, "Gamma");
         b.brownscaleprGamma[1] = 5.0;
     },
     1, 1, 0},
    {"brownscale words", CONT, CONT, PARAM_BROWNSCALE, [](M &, M &b) { W(b.brownscalepr, "Gamma"); }, 1, 1, 0},
};

// TearDown runs after each test, even one that stopped at a failed ASSERT, so no divisions are
// left for later tests. There is no SetUp because the tests need different numbers and types of
// divisions.
class Sameness : public testing::Test {
  protected:
    void TearDown() override { modeltest::ClearDivisions(); }
};

TEST_F(Sameness, EachRule) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        // Must come before the setup, which edits the new divisions in place; it also discards
        // what the previous row changed.
        modeltest::SetDivisions({c.type1, c.type2});
        c.setup(divisionModels[0], divisionModels[1]);
        // A value no row expects, so an output that IsModelSame left unwritten fails the check and
        // cannot pass for a 0 or 1.
        int applies1 = -7;
        int applies2 = -7;
        // EXPECT and not ASSERT, so one failing rule does not hide the rows after it.
        EXPECT_EQ(IsModelSame(c.kind, 0, 1, &applies1, &applies2), c.same);
        EXPECT_EQ(applies1, c.applies1);
        EXPECT_EQ(applies2, c.applies2);
    }
}

// The first division's state count decides how many values are compared.
TEST_F(Sameness, StateCountOfTheFirstDivision) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA});
    // Index 10 lies past the four DNA states, so the first call ignores the difference and answers
    // 1.
    divisionModels[1].statefreqprDirichlet[10] = 2.0;
    int a1 = 0;
    int a2 = 0;
    EXPECT_EQ(IsModelSame(PARAM_STATEFREQ, 0, 1, &a1, &a2), 1);
    // With 16 states, index 10 falls inside the compared range and the same difference now gives
    // 0. Only the first division is changed; the second keeps its own count.
    divisionModels[0].dataStateCount = 16;
    EXPECT_EQ(IsModelSame(PARAM_STATEFREQ, 0, 1, &a1, &a2), 0);
}

// Sharing a rate multiplier needs two distinct divisions, so a division paired with itself is told
// that the parameter does not apply. State frequencies have no such rule and match themselves.
TEST_F(Sameness, DivisionAgainstItself) {
    modeltest::SetDivisions({DATA_DNA});
    // Makes the rate variable, the condition under which the table's rows report 1. The zeros
    // below therefore come from passing the same division twice and not from a missing rate
    // multiplier.
    std::strcpy(divisionModels[0].ratepr, "Dirichlet");
    int a1 = -7;
    int a2 = -7;
    EXPECT_EQ(IsModelSame(PARAM_RATEMULTIPLIER, 0, 0, &a1, &a2), 0);
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2, 0);
    EXPECT_EQ(IsModelSame(PARAM_STATEFREQ, 0, 0, &a1, &a2), 1);
    // The same variable held 0 after the first call, so a 1 here means that the second call wrote
    // it.
    EXPECT_EQ(a1, 1);
}

// Uses the values just below and just above the valid kinds. Such a kind answers 0 for sameness
// but leaves both apply flags at 1, so the flags alone do not reveal the error.
TEST_F(Sameness, UnknownKind) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA});
    for (int kind : {-1, static_cast<int>(NUM_PARAM_KINDS)}) {
        int a1 = -7;
        int a2 = -7;
        testing::internal::CaptureStdout();
        int same = IsModelSame(kind, 0, 1, &a1, &a2);
        // Capture ends before the checks run, so messages from a failed check reach the console
        // and the captured text holds only what the call printed.
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(same, 0);
        EXPECT_EQ(a1, 1);
        EXPECT_EQ(a2, 1);
        EXPECT_EQ(output, "   Could not find parameter in IsModelSame\n");
    }
}

} // namespace
