/*
 * Prints the model report in three passes: the settings of each division in words, a table of
 * which parameter number a division uses, and one block per number with its prior and its
 * divisions. PrintModelSettings runs the passes and must have the parameters numbered first,
 * because the table and the blocks read paramNumbers, where -1 marks a division without that kind
 * of parameter. The settings come from divisionModels: a word in the record picks the branch, and
 * PriorNumbers hands over the numbers stored for that word. The report changes no setting itself.
 */
#include "model/model_report.h"

#include "interpreter/grammar.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "model/division_list.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/param_numbers.h"
#include "model/prior_description.h"

namespace {

using M = DivisionModel;

// The formats below begin with %s for this text, so a new line of output must pass mi as its first
// argument or the later arguments shift by one.
const char *const mi = messageIndent; // every line starts with the indentation

int Is(const char *word, const char *value) { return IsSameWord(word, value); }

// DNA and RNA take the same path through the report; they differ in the Datatype line alone.
int IsNucleotide(const M &m) { return m.dataType == DATA_DNA || m.dataType == DATA_RNA; }

// ---- Division lines ----

void PrintNstRates(const M &m) {
    // Two rate classes have a ratio to report and six have a rate matrix. With another nst word
    // the function prints nothing, and the Nst line printed by the caller stands alone.
    if (Is(m.nst, "2")) {
        if (Is(m.tratiopr, "Beta")) {
            const QrlFlt *beta = PriorNumbers(m, PRIOR_TRATIO, "Beta");
            PrintMessage("%s                     Transition and transversion  rates, expressed\n", mi);
            PrintMessage("%s                     as proportions of the rate sum, follow a\n", mi);
            PrintMessage("%s                     Beta(%1.2lf,%1.2lf)\n", mi, beta[0], beta[1]);
        } else {
            // This branch takes every tratiopr word other than Beta and reads the numbers of
            // Fixed, of which the first is the ratio.
            PrintMessage("%s                     Transition/transversion rate ratio is fixed to %1.2lf.\n", mi,
                         *PriorNumbers(m, PRIOR_TRATIO, "Fixed"));
        }
    } else if (Is(m.nst, "6")) {
        // Both branches read six numbers from r, one for each rate of the matrix, so the prior's
        // entry must hold at least six.
        const QrlFlt *r = nullptr;
        if (Is(m.revmatpr, "Dirichlet")) {
            r = PriorNumbers(m, PRIOR_REVMAT, "Dirichlet");
            PrintMessage("%s                     Substitution rates, expressed as proportions\n", mi);
            PrintMessage("%s                     of the rate sum, follow a Dirichlet\n", mi);
            PrintMessage("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", mi, r[0], r[1], r[2],
                         r[3], r[4], r[5]);
        } else {
            r = PriorNumbers(m, PRIOR_REVMAT, "Fixed");
            PrintMessage("%s                     Substitution rates are fixed to be \n", mi);
            PrintMessage("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf).\n", mi, r[0], r[1], r[2],
                         r[3], r[4], r[5]);
        }
    }
}

// Called for codon models alone. The omegavar word decides which omega priors count, so priors
// belonging to another omegavar are not shown even if the record holds numbers for them.
void PrintOmegaLines(const M &m) {
    if (Is(m.omegavar, "Equal")) {
        if (Is(m.omegapr, "Dirichlet")) {
            const QrlFlt *alpha = PriorNumbers(m, PRIOR_OMEGA, "Dirichlet");
            PrintMessage("%s                     Nonsynonymous and synonymous  rates, expressed\n", mi);
            PrintMessage("%s                     as proportions of the rate sum, follow a\n", mi);
            PrintMessage("%s                     Dirichlet(%1.2lf,%1.2lf)\n", mi, alpha[0], alpha[1]);
        } else {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio is fixed to %1.2lf.\n", mi,
                         *PriorNumbers(m, PRIOR_OMEGA, "Fixed"));
        }
    } else if (Is(m.omegavar, "Ny98")) {
        PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for purifying selection\n", mi);
        // The numbers are looked up under the same test that picks the sentence below. Beta
        // supplies two numbers and Fixed one, so omega1[1] may be read in the Beta branch only.
        const QrlFlt *omega1 = PriorNumbers(m, PRIOR_NY98OMEGA1, Is(m.ny98omega1pr, "Beta") ? "Beta" : "Fixed");
        if (Is(m.ny98omega1pr, "Beta"))
            PrintMessage("%s                     (class 1) has a Beta(%1.2lf,%1.2lf) on the interval (0,1).\n", mi,
                         omega1[0], omega1[1]);
        else
            PrintMessage("%s                     (class 1) is fixed to %1.2lf.\n", mi, omega1[0]);
        // Class 2 is the constant 1.0 of neutral selection. It has no prior in the record, so the
        // value is part of the text.
        PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for neutral selection\n", mi);
        PrintMessage("%s                     (class 2) is fixed to 1.0.\n", mi);
        // The word in force is passed on as it stands, and the branches below then decide how many
        // numbers to read: two for Uniform, one for Exponential or Fixed.
        const QrlFlt *omega3 = PriorNumbers(m, PRIOR_NY98OMEGA3, m.ny98omega3pr);
        if (Is(m.ny98omega3pr, "Uniform")) {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", mi);
            PrintMessage("%s                     is uniformly distributed on the interval (%1.2lf,%1.2lf).\n", mi,
                         omega3[0], omega3[1]);
        } else if (Is(m.ny98omega3pr, "Exponential")) {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", mi);
            PrintMessage("%s                     is exponentially distributed with parameter (%1.2lf).\n", mi,
                         omega3[0]);
        } else if (Is(m.ny98omega3pr, "Fixed")) {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for positive \n", mi);
            PrintMessage("%s                     selection is fixed to %1.2lf.\n", mi, omega3[0]);
        }
    } else if (Is(m.omegavar, "M3")) {
        if (Is(m.m3omegapr, "Exponential")) {
            PrintMessage("%s                     Nonsynonymous and synonymous rates for the tree classes of\n", mi);
            PrintMessage("%s                     omega are exponentially distributed random variables.\n", mi);
        } else if (Is(m.m3omegapr, "Fixed")) {
            const QrlFlt *omegas = PriorNumbers(m, PRIOR_M3OMEGA, "Fixed");
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for the three omega\n", mi);
            PrintMessage("%s                     are fixed to %1.2lf, %1.2lf, and %1.2lf.\n", mi, omegas[0], omegas[1],
                         omegas[2]);
        }
    } else if (Is(m.omegavar, "M10")) {
        // The text names the parameters of the two distributions but not their values. The bounds
        // of their uniform priors appear later, in the Omega block written by PrintOmegaPrior.
        PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for purifying \n", mi);
        PrintMessage("%s                     selection (class 1) has a Beta(alpha1,beta1) on the \n", mi);
        PrintMessage("%s                     interval (0,1). Nonsynonymous/synonymous rate ratio \n", mi);
        PrintMessage("%s                     for positive selection (class 2) has an offset \n", mi);
        PrintMessage("%s                     Gamma(alpha2,beta2) on the interval (1,Infinity).\n", mi);
    }
}

// Reached when the effective covarion setting is Yes. Uniform uses its two numbers as bounds,
// Exponential has one parameter for both rates, and Fixed has one value for each of the two rates.
void PrintSwitchingLines(const M &m) {
    const QrlFlt *v = PriorNumbers(m, PRIOR_COVSWITCH, m.covswitchpr);
    if (Is(m.covswitchpr, "Uniform")) {
        PrintMessage("%s                     Switching rates have independent uniform dist-\n", mi);
        PrintMessage("%s                     ributions on the interval (%1.2lf,%1.2lf).\n", mi, v[0], v[1]);
    } else if (Is(m.covswitchpr, "Exponential")) {
        PrintMessage("%s                     Switching rates have independent exponential\n", mi);
        PrintMessage("%s                     distributions with parameters (%1.2lf).\n", mi, v[0]);
    } else if (Is(m.covswitchpr, "Fixed")) {
        PrintMessage("%s                     Switching rates are fixed to %1.2lf and %1.2lf.\n", mi, v[0], v[1]);
    }
}

// Says where the frequencies come from without giving numbers. The second test drops words other
// than Dirichlet and Fixed, so the tests after it can take Fixed for granted and look at
// statefreqprFixedType alone.
void PrintStateFreqPriorLine(const M &m) {
    if (Is(m.statefreqpr, "Dirichlet"))
        PrintMessage("%s                     State frequencies have a Dirichlet prior\n", mi);
    else if (!Is(m.statefreqpr, "Fixed"))
        return;
    else if (Is(m.statefreqprFixedType, "Equal"))
        PrintMessage("%s                     State frequencies are fixed to be equal\n", mi);
    else if (Is(m.statefreqprFixedType, "User"))
        PrintMessage("%s                     State frequencies have been fixed by the user\n", mi);
    else if (Is(m.statefreqprFixedType, "Empirical"))
        PrintMessage("%s                     State frequencies have been fixed to the empirical frequencies in the "
                     "data\n",
                     mi);
}

void PrintStateFreqLine(const M &m) {
    // Standard data describe their frequencies through the symmetric Dirichlet hyperprior and not
    // through statefreqpr, so this branch must return before the general line at the end.
    if (m.dataType == DATA_STANDARD) {
        const QrlFlt *v = PriorNumbers(m, PRIOR_SYMDIRIHYPER, m.symdirihyperpr);
        if (Is(m.symdirihyperpr, "Fixed")) {
            // INFINITE_SYMDIRIHYPER is a marker that stands for equal frequencies. It is compared
            // exactly and tested first, as otherwise the marker itself would be printed as if it
            // were a parameter value.
            if (v[0] == INFINITE_SYMDIRIHYPER)
                PrintMessage("%s                     State frequencies are fixed to be equal\n", mi);
            else
                PrintMessage("%s                     Symmetric Dirichlet is fixed to %1.2lf\n", mi, v[0]);
        } else if (Is(m.symdirihyperpr, "Uniform")) {
            PrintMessage("%s                     Symmetric Dirichlet has a Uniform(%1.2lf,%1.2lf) prior\n", mi, v[0],
                         v[1]);
        } else if (Is(m.symdirihyperpr, "Exponential")) {
            PrintMessage("%s                     Symmetric Dirichlet has a Exponential(%1.2lf) prior\n", mi, v[0]);
        }
        return;
    }
    // For protein data the amino acid model usually settles the frequencies. Equalin is the one
    // model that falls through to statefreqpr, and Mixed is tested first because aamodel does not
    // count then.
    if (m.dataType == DATA_PROTEIN) {
        if (Is(m.aamodelpr, "Mixed")) {
            PrintMessage("%s                     State frequencies come from the mixture of models\n", mi);
            return;
        }
        // Poisson has to be tested before the general case below, which would otherwise report it
        // as fixed to "the Poisson frequencies" instead of equal ones.
        if (Is(m.aamodel, "Poisson")) {
            PrintMessage("%s                     State frequencies are fixed to be equal\n", mi);
            return;
        }
        if (!Is(m.aamodel, "Equalin")) {
            PrintMessage("%s                     State frequencies are fixed to the %s frequencies\n", mi, m.aamodel);
            return;
        }
    }
    PrintStateFreqPriorLine(m);
}

void PrintRatesLines(const M &m) {
    // Any effective covarion word other than No counts here. The effective setting is used, as in
    // the Covarion line, so that the two lines rest on the same source.
    int covarion = !Is(EffectiveCovarion(m), "No");
    // The covarion model brings its own invariable class, so Propinv is taken out of the rates
    // word and named in the bracket. For example, Invgamma is shown as "Gamma (+ Propinv induced
    // by covarion model)".
    if (!covarion)
        PrintMessage("%s         Rates     = %s\n", mi, m.rates);
    else if (Is(m.rates, "Propinv"))
        PrintMessage("%s         Rates     = Equal (+ Propinv induced by covarion model)\n", mi);
    else if (Is(m.rates, "Invgamma"))
        PrintMessage("%s         Rates     = Gamma (+ Propinv induced by covarion model)\n", mi);
    else
        PrintMessage("%s         Rates     = %s (+ Propinv induced by covarion model)\n", mi, m.rates);

    // These three words share the shape parameter and the category count. Invgamma also passes the
    // invariable sites test below, and Adgamma the correlation test, so one division can print
    // several of these groups.
    int gamma = Is(m.rates, "Gamma") || Is(m.rates, "Invgamma") || Is(m.rates, "Adgamma");
    if (gamma) {
        const QrlFlt *v = PriorNumbers(m, PRIOR_SHAPE, m.shapepr);
        if (Is(m.shapepr, "Uniform")) {
            PrintMessage("%s                     Gamma shape parameter is uniformly dist-\n", mi);
            PrintMessage("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", mi, v[0], v[1]);
        } else if (Is(m.shapepr, "Exponential")) {
            PrintMessage("%s                     Gamma shape parameter is exponentially\n", mi);
            PrintMessage("%s                     distributed with parameter (%1.2lf).\n", mi, v[0]);
        } else if (Is(m.shapepr, "Fixed")) {
            PrintMessage("%s                     Gamma shape parameter is fixed to %1.2lf.\n", mi, v[0]);
        }
    }
    // Under covarion there is no separate proportion of invariable sites to describe. Applies in
    // model_sameness.cpp follows the same rule for PARAM_PINVAR, so keep the two in step.
    if ((Is(m.rates, "Propinv") || Is(m.rates, "Invgamma")) && !covarion) {
        const QrlFlt *v = PriorNumbers(m, PRIOR_PINVAR, m.pinvarpr);
        if (Is(m.pinvarpr, "Uniform")) {
            PrintMessage("%s                     Proportion of invariable sites is uniformly dist-\n", mi);
            PrintMessage("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", mi, v[0], v[1]);
        } else if (Is(m.pinvarpr, "Fixed")) {
            PrintMessage("%s                     Proportion of invariable sites is fixed to %1.2lf.\n", mi, v[0]);
        }
    }
    // The correlation parameter belongs to Adgamma alone. Its sentences come after those of the
    // shape parameter, which Adgamma has printed above.
    if (Is(m.rates, "Adgamma")) {
        const QrlFlt *v = PriorNumbers(m, PRIOR_RATECORR, m.ratecorrpr);
        if (Is(m.ratecorrpr, "Uniform")) {
            PrintMessage("%s                     Rate correlation parameter is uniformly dist-\n", mi);
            PrintMessage("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", mi, v[0], v[1]);
        } else if (Is(m.ratecorrpr, "Fixed")) {
            PrintMessage("%s                     Rate correlation parameter is fixed to %1.2lf.\n", mi, v[0]);
        }
    }
    // The category count comes last because it holds for the gamma distribution as a whole,
    // whichever of the three words brought it in.
    if (gamma)
        PrintMessage("%s                     Gamma distribution is approximated using %d categories.\n", mi,
                     m.ngammacat);
}

// Takes the state count of the data and doubles it under covarion, where a state exists once
// switched on and once switched off: 4 nucleotide states are shown as 8. Types outside the test
// give 0, and the caller handles Standard data itself.
int StateCountShown(int d, const M &m, int covarionShown) {
    int count = 0;
    if (IsNucleotide(m) || m.dataType == DATA_PROTEIN || m.dataType == DATA_RESTRICTION)
        count = GetDataStateCount(d);
    return covarionShown ? 2 * count : count;
}

// Writes one division's settings from the general to the particular. Continuous and parsimony
// divisions leave early, since the lines further down describe a likelihood model for discrete
// characters.
void PrintDivision(int d) {
    const M &m = divisionModels[d];
    // Divisions are indexed from 0 but shown from 1, so d = 0 is partition 1. With a single active
    // division the heading is left out.
    if (numActiveDivisions > 1)
        PrintMessage("%s      Settings for partition %d --\n", mi, d + 1);
    switch (m.dataType) {
    case DATA_DNA: PrintMessage("%s         Datatype  = DNA\n", mi); break;
    case DATA_RNA: PrintMessage("%s         Datatype  = RNA\n", mi); break;
    case DATA_PROTEIN: PrintMessage("%s         Datatype  = Protein\n", mi); break;
    case DATA_RESTRICTION: PrintMessage("%s         Datatype  = Restriction\n", mi); break;
    case DATA_STANDARD: PrintMessage("%s         Datatype  = Standard\n", mi); break;
    case DATA_CONTINUOUS: PrintMessage("%s         Datatype  = Continuous\n", mi); break;
    default: break;
    }
    if (m.dataType == DATA_CONTINUOUS) {
        // Only a correlation fixed to exactly 0 makes the characters independent. The word is
        // tested first so that the number is read under Fixed only when Fixed is in force.
        if (Is(m.browncorrpr, "Fixed") && *PriorNumbers(m, PRIOR_BROWNCORR, "Fixed") == 0.0)
            PrintMessage("%s         Model     = Independent Brownian motion\n", mi);
        else
            PrintMessage("%s         Model     = Correlated Brownian motion\n", mi);
        return;
    }
    // Under parsimony the substitution settings have no effect, so the block ends here and they
    // are not shown as if they were in use.
    if (Is(m.parsmodel, "Yes")) {
        PrintMessage("%s         Parsmodel = %s\n", mi, m.parsmodel);
        return;
    }

    // The data type is part of the test because other types carry a nucmodel word too. Without it,
    // a protein division with the word Codon would lose its rates lines at the end.
    int codon = IsNucleotide(m) && Is(m.nucmodel, "Codon");
    if (IsNucleotide(m)) {
        PrintMessage("%s         Nucmodel  = %s\n", mi, m.nucmodel);
        PrintMessage("%s         Nst       = %s\n", mi, m.nst);
        PrintNstRates(m);
        if (codon) {
            PrintOmegaLines(m);
            PrintMessage("%s         Code      = %s\n", mi, m.code);
            PrintMessage("%s         Omegavar  = %s\n", mi, m.omegavar);
        }
    } else if (m.dataType == DATA_PROTEIN) {
        if (Is(m.aamodelpr, "Mixed"))
            PrintMessage("%s         Aamodel   = Mixture of models\n", mi);
        else
            PrintMessage("%s         Aamodel   = %s\n", mi, m.aamodel);
    } else if (m.dataType == DATA_RESTRICTION || m.dataType == DATA_STANDARD) {
        PrintMessage("%s         Coding    = %s\n", mi, m.coding);
    }

    // Stays 0 unless the Covarion line below is printed with Yes. The doubled state count
    // therefore agrees with what the reader has just been told.
    int covarionShown = 0;
    // The covarion setting is shown for 4by4 nucleotide models and for protein data. Other
    // nucleotide models and the remaining data types have no such line.
    if ((IsNucleotide(m) && Is(m.nucmodel, "4by4")) || m.dataType == DATA_PROTEIN) {
        PrintMessage("%s         Covarion  = %s\n", mi, EffectiveCovarion(m));
        if (Is(EffectiveCovarion(m), "Yes")) {
            covarionShown = 1;
            PrintSwitchingLines(m);
        }
    }

    // The number of states varies from character to character in standard data, so one count for
    // the division would mislead and a fixed text is printed instead.
    if (m.dataType == DATA_STANDARD)
        PrintMessage("%s         # States  = Variable, up to 10\n", mi);
    else
        PrintMessage("%s         # States  = %d\n", mi, StateCountShown(d, m, covarionShown));

    PrintStateFreqLine(m);
    // Codon models vary omega and not the rate across sites. Applies in model_sameness.cpp
    // likewise gives them no shape, invariable sites or correlation parameter.
    if (!codon)
        PrintRatesLines(m);
}

// ---- Table of active parameters ----

const char *const rowLabels[NUM_PARAM_KINDS] = {
    "Tratio         ", "Revmat         ", "Omega          ", "Statefreq      ", "Shape          ", "Pinvar         ",
    "Correlation    ", "Switchrates    ", "Ratemultiplier ", "Topology       ", "Brlens         ", "Speciationrate ",
    "Extinctionrate ", "Theta          ", "Aamodel        ", "Brownian corr. ", "Brownian sigma ", "Growthrate     ",
};

// The rule is as wide as the table: 15 dashes for the label column and 3 for each division, so
// three divisions give 15 + 9 = 24. A change to the label or column width has to be made here too.
void PrintTableRule(int divisions) {
    if (divisions <= 1) {
        PrintMessage("%s      ------------------\n", mi);
        return;
    }
    PrintMessage("%s      ---------------", mi);
    for (int d = 0; d < divisions; d++)
        PrintMessage("---");
    PrintMessage("\n");
}

// One row per parameter kind and one column per division. Two divisions that show the same number
// in a row share that parameter.
void PrintParameterTable(int divisions) {
    PrintMessage("%s   Active parameters: \n\n", mi);
    if (divisions <= 1) {
        PrintMessage("%s      Parameters\n", mi);
    } else {
        PrintMessage("%s                       Partition(s)\n", mi);
        PrintMessage("%s      Parameters     ", mi);
        for (int d = 0; d < divisions; d++)
            PrintMessage(" %2d", d + 1);
        PrintMessage("\n");
    }
    PrintTableRule(divisions);

    for (int k = 0; k < NUM_PARAM_KINDS; k++) {
        // A kind that no division uses would give a row of dots, so a first pass over the row
        // looks for a number other than -1 and the row is skipped if there is none.
        int used = 0;
        for (int d = 0; d < divisions; d++)
            if (paramNumbers[k][d] != -1)
                used = 1;
        if (used == 0)
            continue;
        PrintMessage("%s      %s", mi, rowLabels[k]);
        for (int d = 0; d < divisions; d++) {
            // The dot is padded to three characters to match " %2d". A parameter number of 100 or
            // more would need four and push the rest of its row to the right.
            if (paramNumbers[k][d] == -1)
                PrintMessage("  .");
            else
                PrintMessage(" %2d", paramNumbers[k][d]);
        }
        PrintMessage("\n");
    }

    PrintTableRule(divisions);
    PrintMessage("\n");
    // Linking needs at least two divisions, so the hint is dropped for a single one.
    if (divisions > 1)
        PrintMessage("%s      All parameters can be linked or unlinked across partitions\n\n", mi);
}

// ---- Parameter blocks ----

const char *const kindNames[NUM_PARAM_KINDS] = {
    "Tratio",         "Revmat",      "Omega",          "Statefreq", "Shape",      "Pinvar",
    "Correlation",    "Switchrates", "Ratemultiplier", "Topology",  "Brlens",     "Speciationrate",
    "Extinctionrate", "Theta",       "Aamodel",        "Browncorr", "Brownscale", "Growthrate",
};

// The lead of the first prior line of a block and of the lines after it.
const char *const PRIOR_LEAD = "%s            Prior      = ";
// Like the lead above, this takes the indentation as its one argument, so PrintPriorForm can be
// handed either of them.
const char *const MORE_LEAD = "%s                         ";

// "(x,y,...)" with each number in format.
void PrintNumberList(const QrlFlt *v, int n, const char *format) {
    PrintMessage("(");
    // The comma goes before every number but the first, so no trailing comma needs removing. With
    // n = 0 the result is "()".
    for (int i = 0; i < n; i++) {
        if (i > 0)
            PrintMessage(",");
        PrintMessage(format, v[i]);
    }
    PrintMessage(")");
}

// One line "Word(x,y,...)<tail>" for the word of the prior in force, with at
// most the first most numbers; nothing for a word the prior does not have.
void PrintPriorForm(const M &m, int prior, const char *lead, const char *tail = "", int most = MAX_MODEL_STATES) {
    // The description supplies the word, the count and the place of the numbers, so a prior with a
    // new word needs no new branch here.
    const PriorWordDescription *w = PriorWordInForce(DescribePrior(prior), m);
    if (w == nullptr)
        return;
    // The smaller of the word's own count and the caller's limit is printed. With three stored
    // numbers and most = 2, the list stops after the second.
    int n = PriorNumberCount(*w, m);
    PrintMessage(lead, mi);
    PrintMessage("%s", w->word);
    PrintNumberList(PriorNumbers(m, *w), n < most ? n : most, "%1.2lf");
    PrintMessage("%s\n", tail);
}

// The record keeps one list of category frequencies for all omega models. The caller's limit cuts
// it to the number of classes the model has, 3 for Ny98 and M3 and 2 for M10.
void PrintCodonCatFreqs(const M &m, const char *tail, int most) {
    PrintPriorForm(m, PRIOR_CODONCATFREQS, MORE_LEAD, tail, most);
}

// Writes the Omega block. It branches on the same omegavar words as PrintOmegaLines, so a new word
// must be added in both places and also in SameOmega in model_sameness.cpp.
void PrintOmegaPrior(const M &m) {
    if (Is(m.omegavar, "Equal")) {
        PrintPriorForm(m, PRIOR_OMEGA, PRIOR_LEAD);
    } else if (Is(m.omegavar, "Ny98")) {
        PrintPriorForm(m, PRIOR_NY98OMEGA1, PRIOR_LEAD, " on omega(1)");
        // The second class has no prior to look up, so its constant is written as text between the
        // two priors that do have numbers.
        PrintMessage("%s                         Fixed(1.00) on omega(2)\n", mi);
        PrintPriorForm(m, PRIOR_NY98OMEGA3, MORE_LEAD, " on omega(3)");
        PrintCodonCatFreqs(m, " on pi(-), pi(N), and pi(+)", 3);
    } else if (Is(m.omegavar, "M3")) {
        if (Is(m.m3omegapr, "Exponential"))
            PrintMessage("%s                         dN1, dN2, dN3, and dS are all exponential random variables\n", mi);
        else
            PrintPriorForm(m, PRIOR_M3OMEGA, MORE_LEAD, " for three selection categories");
        PrintCodonCatFreqs(m, " on pi(1), pi(2), and pi(3)", 3);
    } else if (Is(m.omegavar, "M10")) {
        // Both sets of numbers are bounds of uniform priors on the parameters of the two
        // distributions, and not parameters of omega's own distribution. The text below keeps
        // these two levels apart.
        const QrlFlt *beta = PriorNumbers(m, PRIOR_M10BETA, "Uniform");
        const QrlFlt *gamma = PriorNumbers(m, PRIOR_M10GAMMA, "Uniform");
        PrintMessage("%s                         With probability pi(1), omega is drawn from a Beta(alpha1,beta1) \n",
                     mi);
        PrintMessage("%s                         distribution and with probability pi(2), omega is drawn from\n", mi);
        PrintMessage("%s                         a Gamma(alpha2,beta2) distribution.\n", mi);
        PrintMessage("%s                         The parameters of the beta distribution each follow \n", mi);
        PrintMessage("%s                         independent Uniform(%1.2lf,%1.2lf) priors\n", mi, beta[0], beta[1]);
        PrintMessage("%s                         The parameters of the gamma distribution each follow  \n", mi);
        PrintMessage("%s                         independent Uniform(%1.2lf,%1.2lf) priors\n", mi, gamma[0], gamma[1]);
        PrintCodonCatFreqs(m, " on pi(1) and pi(2)", 2);
    }
}

void PrintStateFreqPrior(const M &m) {
    // As in PrintStateFreqLine, standard data are described by their hyperprior. The Fixed case
    // with the equal-frequency marker must come before the plain Fixed case, or the marker would
    // be printed as a number.
    if (m.dataType == DATA_STANDARD) {
        const QrlFlt *v = PriorNumbers(m, PRIOR_SYMDIRIHYPER, m.symdirihyperpr);
        if (Is(m.symdirihyperpr, "Uniform"))
            PrintMessage("%s            Prior      = Symmetric dirichlet with uniform(%1.2lf,%1.2lf) variance "
                         "parameter\n",
                         mi, v[0], v[1]);
        else if (Is(m.symdirihyperpr, "Exponential"))
            PrintMessage("%s            Prior      = Symmetric dirichlet with exponential(%1.2lf) variance parameter\n",
                         mi, v[0]);
        else if (Is(m.symdirihyperpr, "Fixed") && v[0] == INFINITE_SYMDIRIHYPER)
            PrintMessage("%s            Prior      = State frequencies are equal\n", mi);
        else if (Is(m.symdirihyperpr, "Fixed"))
            PrintMessage("%s            Prior      = Symmetric dirichlet with fixed(%1.2lf) variance parameter\n", mi,
                         v[0]);
        return;
    }
    // The tests run from the model to the frequencies: Mixed, then Poisson, then the other named
    // models. What is left is Equalin, for which statefreqpr decides.
    if (m.dataType == DATA_PROTEIN) {
        if (Is(m.aamodelpr, "Mixed"))
            PrintMessage("%s            Prior      = Fixed (from mixture of models)\n", mi);
        else if (Is(m.aamodel, "Poisson"))
            PrintMessage("%s            Prior      = Fixed (equal frequencies)\n", mi);
        else if (!Is(m.aamodel, "Equalin"))
            PrintMessage("%s            Prior      = Fixed (%s frequencies)\n", mi, m.aamodel);
        else if (Is(m.statefreqpr, "Dirichlet"))
            PrintMessage("%s            Prior      = Dirichlet\n", mi);
        else if (!Is(m.statefreqpr, "Fixed"))
            return;
        else if (Is(m.statefreqprFixedType, "Equal"))
            PrintMessage("%s            Prior      = Fixed (equal frequencies)\n", mi);
        else if (Is(m.statefreqprFixedType, "User"))
            PrintMessage("%s            Prior      = Fixed (user-specified)\n", mi);
        else if (Is(m.statefreqprFixedType, "Empirical"))
            PrintMessage("%s            Prior      = Fixed (empirical frequencies)\n", mi);
        return;
    }
    // Nucleotide and restriction data come here. The block says just Fixed; which kind of fixed
    // frequencies is meant was told in the division lines.
    if (Is(m.statefreqpr, "Dirichlet"))
        PrintMessage("%s            Prior      = Dirichlet\n", mi);
    else if (Is(m.statefreqpr, "Fixed"))
        PrintMessage("%s            Prior      = Fixed\n", mi);
}

// This prior is spread over the records: each division that shares the parameter holds one number
// of the Dirichlet. That is why the function needs the parameter number and the whole row instead
// of one division's record.
void PrintRateMultiplierPrior(int number, int divisions) {
    const int *row = paramNumbers[PARAM_RATEMULTIPLIER];
    // The last holder is found first because its number closes the bracket and ends the line. If
    // divisions 1 and 3 hold the number, last is 2, so d = 0 prints "1.00," and d = 2 prints
    // "1.00)" for rates of 1. The number must occur in the row, or the line stays open.
    int last = -1;
    for (int d = 0; d < divisions; d++)
        if (row[d] == number)
            last = d;
    PrintMessage("%s            Prior      = Dirichlet(", mi);
    for (int d = 0; d < divisions; d++)
        if (row[d] == number)
            PrintMessage(d == last ? "%1.2lf)\n" : "%1.2lf,",
                         *PriorNumbers(divisionModels[d], PRIOR_RATE, "Dirichlet"));
}

void PrintBrlensPrior(const M &m) {
    // Parsimony is tested first because the branch length prior in the record is not used then.
    if (Is(m.parsmodel, "Yes")) {
        PrintMessage("%s            Prior      = Branch lengths reconstructed using parsimony\n", mi);
    } else if (Is(m.brlenspr, "Unconstrained")) {
        PrintMessage("%s            Prior      = Branch lengths are Unconstrained:%s", mi, m.unconstrainedpr);
        // The word of the unconstrained prior has just been printed, so its numbers are attached
        // directly, with one decimal: a single 10 gives "(10.0)". A word without a description
        // gets no bracket.
        const PriorWordDescription *w = PriorWordInForce(DescribePrior(PRIOR_UNCONSTRAINED_BRLENS), m);
        if (w != nullptr)
            PrintNumberList(PriorNumbers(m, *w), PriorNumberCount(*w, m), "%1.1lf");
        PrintMessage("\n");
    } else if (Is(m.brlenspr, "Clock")) {
        // No numbers follow the clock prior here, because the parameters of a birth-death or
        // coalescence prior have blocks of their own.
        PrintMessage("%s            Prior      = Branch lengths are Clock:%s\n", mi, m.clockpr);
    }
}

void PrintAamodelPrior(const M &m) {
    if (!Is(m.aamodelpr, "Mixed")) {
        PrintMessage("%s            Prior      = Fixed(%s)\n", mi, m.aamodel);
        return;
    }
    const QrlFlt *logProbs = PriorNumbers(m, PRIOR_AAMODEL, "Mixed");
    // The models are equally probable when their stored values are all identical to the first, so
    // the loop starts at 1. The comparison is exact, and one differing value is enough to make
    // them unequal.
    int allEqual = 1;
    for (int i = 1; i < NUM_FIXED_AAMODELS; i++)
        if (logProbs[i] != logProbs[0])
            allEqual = 0;
    PrintMessage("%s            Prior      = Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,\n", mi);
    if (allEqual)
        PrintMessage("%s                         Cprev, Vt, and Blossum models have equal prior probability\n", mi);
    else
        PrintMessage("%s                         Cprev, Vt, and Blossum models have unequal prior probability\n", mi);
}

void PrintBrownscalePrior(const M &m) {
    // The meaning of v[0] depends on the word: for Gammamean it is the variance, as the mean comes
    // from the characters, but for Gamma it is the mean and v[1] the variance. Other words use the
    // common form.
    const QrlFlt *v = PriorNumbers(m, PRIOR_BROWNSCALE, m.brownscalepr);
    if (Is(m.brownscalepr, "Gammamean"))
        PrintMessage("%s            Prior      = Gamma Mean=<char. ave.> Var=%1.2lf\n", mi, v[0]);
    else if (Is(m.brownscalepr, "Gamma"))
        PrintMessage("%s            Prior      = Gamma Mean=%lf Var=%1.2lf\n", mi, v[0], v[1]);
    else
        PrintPriorForm(m, PRIOR_BROWNSCALE, PRIOR_LEAD);
}

// The prior of each kind whose block shows it in the common form.
int CommonFormPrior(int kind) {
    // Serves as both test and lookup: -1 means that the kind needs wording of its own in
    // PrintPrior. A kind missing from both switches gets a block without a prior line.
    switch (kind) {
    case PARAM_TRATIO: return PRIOR_TRATIO;
    case PARAM_REVMAT: return PRIOR_REVMAT;
    case PARAM_SHAPE: return PRIOR_SHAPE;
    case PARAM_PINVAR: return PRIOR_PINVAR;
    case PARAM_CORRELATION: return PRIOR_RATECORR;
    case PARAM_SWITCHRATES: return PRIOR_COVSWITCH;
    case PARAM_SPECIATIONRATE: return PRIOR_SPECIATION;
    case PARAM_EXTINCTIONRATE: return PRIOR_EXTINCTION;
    case PARAM_THETA: return PRIOR_THETA;
    case PARAM_BROWNCORR: return PRIOR_BROWNCORR;
    case PARAM_GROWTHRATE: return PRIOR_GROWTH;
    default: return -1;
    }
}

// The record m is that of the first division holding the parameter and speaks for the others. Only
// the rate multiplier needs number and divisions, because its prior has a part in each holder's
// record.
void PrintPrior(int kind, int number, const M &m, int divisions) {
    if (CommonFormPrior(kind) >= 0) {
        PrintPriorForm(m, CommonFormPrior(kind), PRIOR_LEAD);
        return;
    }
    switch (kind) {
    case PARAM_OMEGA: PrintOmegaPrior(m); break;
    case PARAM_STATEFREQ: PrintStateFreqPrior(m); break;
    case PARAM_RATEMULTIPLIER: PrintRateMultiplierPrior(number, divisions); break;
    case PARAM_TOPOLOGY:
        if (Is(m.topologypr, "Uniform"))
            PrintMessage("%s            Prior      = All topologies equally probable a priori\n", mi);
        else
            PrintMessage("%s            Prior      = Prior on topologies obeys constraints\n", mi);
        break;
    case PARAM_BRLENS: PrintBrlensPrior(m); break;
    case PARAM_AAMODEL: PrintAamodelPrior(m); break;
    case PARAM_BROWNSCALE: PrintBrownscalePrior(m); break;
    default: break;
    }
}

// "1", "1 and 3", "1, 2, and 4".
void PrintDivisionList(const int *row, int number, int divisions) {
    // The holders are counted before anything is printed, since the singular or plural label and
    // the place of "and" depend on the total.
    int holders = 0;
    for (int d = 0; d < divisions; d++)
        if (row[d] == number)
            holders++;
    PrintMessage(holders == 1 ? "%s            Partition  = " : "%s            Partitions = ", mi);
    int printed = 0;
    for (int d = 0; d < divisions; d++) {
        if (row[d] != number)
            continue;
        // The separator is chosen before each number after the first. With three holders, printed
        // = 1 gives ", " and printed = 2 gives ", and "; with two holders, printed = 1 gives " and
        // " without a comma.
        if (printed > 0)
            PrintMessage(printed == holders - 1 ? (holders == 2 ? " and " : ", and ") : ", ");
        PrintMessage("%d", d + 1);
        printed++;
    }
    PrintMessage("\n");
}

void PrintParameterBlocks(int divisions) {
    // Starting from 0 keeps the -1 entries out of the maximum. If no division has a parameter, the
    // loop below does not run and no blocks are printed.
    int largest = 0;
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        for (int d = 0; d < divisions; d++)
            if (paramNumbers[k][d] > largest)
                largest = paramNumbers[k][d];

    // Blocks follow the parameter numbers, which start at 1. For each number the table is searched
    // for the first kind and division that hold it.
    for (int number = 1; number <= largest; number++) {
        int kind = -1;
        int first = -1;
        for (int k = 0; k < NUM_PARAM_KINDS && kind < 0; k++)
            for (int d = 0; d < divisions; d++)
                if (paramNumbers[k][d] == number) {
                    // The break leaves only the loop over divisions. The loop over kinds ends
                    // through its kind < 0 condition, so kind must be set before the break.
                    kind = k;
                    first = d;
                    break;
                }
        // A number that no division holds is passed over, so a gap in the numbering leaves no
        // empty block.
        if (kind < 0)
            continue;
        PrintMessage("%s   %4d -- ", mi, number);
        PrintMessage(" Parameter  = %s\n", kindNames[kind]);
        PrintPrior(kind, number, divisionModels[first], divisions);
        if (divisions > 1)
            PrintDivisionList(paramNumbers[kind], number, divisions);
    }
}

} // namespace

int PrintModelSettings() {
    // The numbering comes before any output because the table and the blocks read its result. If
    // it fails, the report stops here with one message instead of showing numbers from an earlier
    // state.
    if (AssignParamNumbers() == 1) {
        PrintMessage("%s   Problem setting up default links\n", mi);
        return 1;
    }
    // The same bound goes to every pass, so the division lines, the table columns and the blocks
    // cover the same divisions.
    int divisions = ActiveDivisionBound();
    PrintMessage("%s   Model settings:\n\n", mi);
    for (int d = 0; d < divisions; d++) {
        PrintDivision(d);
        // The blank line separates divisions, so it is left out after the last one; the line break
        // after the loop closes the section.
        if (d + 1 < divisions)
            PrintMessage("\n");
    }
    PrintMessage("\n");
    PrintParameterTable(divisions);
    PrintParameterBlocks(divisions);
    return 0;
}

int DoShowmodel() {
    // The check comes before the numbering, so a refused command neither assigns parameter numbers
    // nor prints part of a report.
    if (RefuseWithoutMatrix(NO_MATRIX_FOR_MODEL_TEXT) == 1)
        return 1;
    return PrintModelSettings();
}
