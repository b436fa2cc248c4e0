#include "model/model_report.h"

#include <cstring>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "model/division_list.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/param_numbers.h"

namespace {

using M = DivisionModel;

const char *const mi = messageIndent; // every line starts with the indentation

int Is(const char *word, const char *value) { return std::strcmp(word, value) == 0; }

int IsNucleotide(const M &m) { return m.dataType == DATA_DNA || m.dataType == DATA_RNA; }

// ---- Division lines ----

void PrintNstRates(const M &m) {
    if (Is(m.nst, "2")) {
        if (Is(m.tratiopr, "Beta")) {
            PrintMessage("%s                     Transition and transversion  rates, expressed\n", mi);
            PrintMessage("%s                     as proportions of the rate sum, follow a\n", mi);
            PrintMessage("%s                     Beta(%1.2lf,%1.2lf)\n", mi, m.tratioprBeta[0], m.tratioprBeta[1]);
        } else {
            PrintMessage("%s                     Transition/transversion rate ratio is fixed to %1.2lf.\n", mi,
                         m.tratioprFixed);
        }
    } else if (Is(m.nst, "6")) {
        const QrlFlt *r = nullptr;
        if (Is(m.revmatpr, "Dirichlet")) {
            r = m.revmatprDirichlet;
            PrintMessage("%s                     Substitution rates, expressed as proportions\n", mi);
            PrintMessage("%s                     of the rate sum, follow a Dirichlet\n", mi);
            PrintMessage("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", mi, r[0], r[1], r[2],
                         r[3], r[4], r[5]);
        } else {
            r = m.revmatprFixed;
            PrintMessage("%s                     Substitution rates are fixed to be \n", mi);
            PrintMessage("%s                     (%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf).\n", mi, r[0], r[1], r[2],
                         r[3], r[4], r[5]);
        }
    }
}

void PrintOmegaLines(const M &m) {
    if (Is(m.omegavar, "Equal")) {
        if (Is(m.omegapr, "Dirichlet")) {
            PrintMessage("%s                     Nonsynonymous and synonymous  rates, expressed\n", mi);
            PrintMessage("%s                     as proportions of the rate sum, follow a\n", mi);
            PrintMessage("%s                     Dirichlet(%1.2lf,%1.2lf)\n", mi, m.omegaprDirichlet[0],
                         m.omegaprDirichlet[1]);
        } else {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio is fixed to %1.2lf.\n", mi,
                         m.omegaprFixed);
        }
    } else if (Is(m.omegavar, "Ny98")) {
        PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for purifying selection\n", mi);
        if (Is(m.ny98omega1pr, "Beta"))
            PrintMessage("%s                     (class 1) has a Beta(%1.2lf,%1.2lf) on the interval (0,1).\n", mi,
                         m.ny98omega1prBeta[0], m.ny98omega1prBeta[1]);
        else
            PrintMessage("%s                     (class 1) is fixed to %1.2lf.\n", mi, m.ny98omega1prFixed);
        PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for neutral selection\n", mi);
        PrintMessage("%s                     (class 2) is fixed to 1.0.\n", mi);
        if (Is(m.ny98omega3pr, "Uniform")) {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", mi);
            PrintMessage("%s                     is uniformly distributed on the interval (%1.2lf,%1.2lf).\n", mi,
                         m.ny98omega3prUniform[0], m.ny98omega3prUniform[1]);
        } else if (Is(m.ny98omega3pr, "Exponential")) {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for positive selection\n", mi);
            PrintMessage("%s                     is exponentially distributed with parameter (%1.2lf).\n", mi,
                         m.ny98omega3prExponential);
        } else if (Is(m.ny98omega3pr, "Fixed")) {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for positive \n", mi);
            PrintMessage("%s                     selection is fixed to %1.2lf.\n", mi, m.ny98omega3prFixed);
        }
    } else if (Is(m.omegavar, "M3")) {
        if (Is(m.m3omegapr, "Exponential")) {
            PrintMessage("%s                     Nonsynonymous and synonymous rates for the tree classes of\n", mi);
            PrintMessage("%s                     omega are exponentially distributed random variables.\n", mi);
        } else if (Is(m.m3omegapr, "Fixed")) {
            PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for the three omega\n", mi);
            PrintMessage("%s                     are fixed to %1.2lf, %1.2lf, and %1.2lf.\n", mi, m.m3omegaprFixed[0],
                         m.m3omegaprFixed[1], m.m3omegaprFixed[2]);
        }
    } else if (Is(m.omegavar, "M10")) {
        PrintMessage("%s                     Nonsynonymous/synonymous rate ratio for purifying \n", mi);
        PrintMessage("%s                     selection (class 1) has a Beta(alpha1,beta1) on the \n", mi);
        PrintMessage("%s                     interval (0,1). Nonsynonymous/synonymous rate ratio \n", mi);
        PrintMessage("%s                     for positive selection (class 2) has an offset \n", mi);
        PrintMessage("%s                     Gamma(alpha2,beta2) on the interval (1,Infinity).\n", mi);
    }
}

void PrintSwitchingLines(const M &m) {
    if (Is(m.covswitchpr, "Uniform")) {
        PrintMessage("%s                     Switching rates have independent uniform dist-\n", mi);
        PrintMessage("%s                     ributions on the interval (%1.2lf,%1.2lf).\n", mi, m.covswitchprUniform[0],
                     m.covswitchprUniform[1]);
    } else if (Is(m.covswitchpr, "Exponential")) {
        PrintMessage("%s                     Switching rates have independent exponential\n", mi);
        PrintMessage("%s                     distributions with parameters (%1.2lf).\n", mi, m.covswitchprExponential);
    } else if (Is(m.covswitchpr, "Fixed")) {
        PrintMessage("%s                     Switching rates are fixed to %1.2lf and %1.2lf.\n", mi,
                     m.covswitchprFixed[0], m.covswitchprFixed[1]);
    }
}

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
    if (m.dataType == DATA_STANDARD) {
        if (Is(m.symdirihyperpr, "Fixed")) {
            if (m.symdirihyperprFixed == -1.0)
                PrintMessage("%s                     State frequencies are fixed to be equal\n", mi);
            else
                PrintMessage("%s                     Symmetric Dirichlet is fixed to %1.2lf\n", mi,
                             m.symdirihyperprFixed);
        } else if (Is(m.symdirihyperpr, "Uniform")) {
            PrintMessage("%s                     Symmetric Dirichlet has a Uniform(%1.2lf,%1.2lf) prior\n", mi,
                         m.symdirihyperprUniform[0], m.symdirihyperprUniform[1]);
        } else if (Is(m.symdirihyperpr, "Exponential")) {
            PrintMessage("%s                     Symmetric Dirichlet has a Exponential(%1.2lf) prior\n", mi,
                         m.symdirihyperprExponential);
        }
        return;
    }
    if (m.dataType == DATA_PROTEIN) {
        if (Is(m.aamodelpr, "Mixed")) {
            PrintMessage("%s                     State frequencies come from the mixture of models\n", mi);
            return;
        }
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
    int covarion = !Is(EffectiveCovarion(m), "No");
    if (!covarion)
        PrintMessage("%s         Rates     = %s\n", mi, m.rates);
    else if (Is(m.rates, "Propinv"))
        PrintMessage("%s         Rates     = Equal (+ Propinv induced by covarion model)\n", mi);
    else if (Is(m.rates, "Invgamma"))
        PrintMessage("%s         Rates     = Gamma (+ Propinv induced by covarion model)\n", mi);
    else
        PrintMessage("%s         Rates     = %s (+ Propinv induced by covarion model)\n", mi, m.rates);

    int gamma = Is(m.rates, "Gamma") || Is(m.rates, "Invgamma") || Is(m.rates, "Adgamma");
    if (gamma) {
        if (Is(m.shapepr, "Uniform")) {
            PrintMessage("%s                     Gamma shape parameter is uniformly dist-\n", mi);
            PrintMessage("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", mi, m.shapeprUniform[0],
                         m.shapeprUniform[1]);
        } else if (Is(m.shapepr, "Exponential")) {
            PrintMessage("%s                     Gamma shape parameter is exponentially\n", mi);
            PrintMessage("%s                     distributed with parameter (%1.2lf).\n", mi, m.shapeprExponential);
        } else if (Is(m.shapepr, "Fixed")) {
            PrintMessage("%s                     Gamma shape parameter is fixed to %1.2lf.\n", mi, m.shapeprFixed);
        }
    }
    if ((Is(m.rates, "Propinv") || Is(m.rates, "Invgamma")) && !covarion) {
        if (Is(m.pinvarpr, "Uniform")) {
            PrintMessage("%s                     Proportion of invariable sites is uniformly dist-\n", mi);
            PrintMessage("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", mi, m.pinvarprUniform[0],
                         m.pinvarprUniform[1]);
        } else if (Is(m.pinvarpr, "Fixed")) {
            PrintMessage("%s                     Proportion of invariable sites is fixed to %1.2lf.\n", mi,
                         m.pinvarprFixed);
        }
    }
    if (Is(m.rates, "Adgamma")) {
        if (Is(m.ratecorrpr, "Uniform")) {
            PrintMessage("%s                     Rate correlation parameter is uniformly dist-\n", mi);
            PrintMessage("%s                     ributed on the interval (%1.2lf,%1.2lf).\n", mi,
                         m.ratecorrprUniform[0], m.ratecorrprUniform[1]);
        } else if (Is(m.ratecorrpr, "Fixed")) {
            PrintMessage("%s                     Rate correlation parameter is fixed to %1.2lf.\n", mi,
                         m.ratecorrprFixed);
        }
    }
    if (gamma)
        PrintMessage("%s                     Gamma distribution is approximated using %d categories.\n", mi,
                     m.ngammacat);
}

int StateCountShown(int d, const M &m, int covarionShown) {
    int count = 0;
    if (IsNucleotide(m) || m.dataType == DATA_PROTEIN || m.dataType == DATA_RESTRICTION)
        count = GetDataStateCount(d);
    return covarionShown ? 2 * count : count;
}

void PrintDivision(int d) {
    const M &m = divisionModels[d];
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
        if (Is(m.browncorrpr, "Fixed") && m.browncorrprFixed == 0.0)
            PrintMessage("%s         Model     = Independent Brownian motion\n", mi);
        else
            PrintMessage("%s         Model     = Correlated Brownian motion\n", mi);
        return;
    }
    if (Is(m.parsmodel, "Yes")) {
        PrintMessage("%s         Parsmodel = %s\n", mi, m.parsmodel);
        return;
    }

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

    int covarionShown = 0;
    if ((IsNucleotide(m) && Is(m.nucmodel, "4by4")) || m.dataType == DATA_PROTEIN) {
        PrintMessage("%s         Covarion  = %s\n", mi, EffectiveCovarion(m));
        if (Is(EffectiveCovarion(m), "Yes")) {
            covarionShown = 1;
            PrintSwitchingLines(m);
        }
    }

    if (m.dataType == DATA_STANDARD)
        PrintMessage("%s         # States  = Variable, up to 10\n", mi);
    else
        PrintMessage("%s         # States  = %d\n", mi, StateCountShown(d, m, covarionShown));

    PrintStateFreqLine(m);
    if (!codon)
        PrintRatesLines(m);
}

// ---- Table of active parameters ----

const char *const rowLabels[NUM_PARAM_KINDS] = {
    "Tratio         ", "Revmat         ", "Omega          ", "Statefreq      ", "Shape          ", "Pinvar         ",
    "Correlation    ", "Switchrates    ", "Ratemultiplier ", "Topology       ", "Brlens         ", "Speciationrate ",
    "Extinctionrate ", "Theta          ", "Aamodel        ", "Brownian corr. ", "Brownian sigma ", "Growthrate     ",
};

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
        int used = 0;
        for (int d = 0; d < divisions; d++)
            if (paramNumbers[k][d] != -1)
                used = 1;
        if (used == 0)
            continue;
        PrintMessage("%s      %s", mi, rowLabels[k]);
        for (int d = 0; d < divisions; d++) {
            if (paramNumbers[k][d] == -1)
                PrintMessage("  .");
            else
                PrintMessage(" %2d", paramNumbers[k][d]);
        }
        PrintMessage("\n");
    }

    PrintTableRule(divisions);
    PrintMessage("\n");
    if (divisions > 1)
        PrintMessage("%s      All parameters can be linked or unlinked across partitions\n\n", mi);
}

// ---- Parameter blocks ----

const char *const kindNames[NUM_PARAM_KINDS] = {
    "Tratio",         "Revmat",      "Omega",          "Statefreq", "Shape",      "Pinvar",
    "Correlation",    "Switchrates", "Ratemultiplier", "Topology",  "Brlens",     "Speciationrate",
    "Extinctionrate", "Theta",       "Aamodel",        "Browncorr", "Brownscale", "Growthrate",
};

// The common Uniform, Exponential and Fixed forms of a one-number prior.
void PrintCommonPrior(const char *word, const QrlFlt *uniform, QrlFlt exponential, QrlFlt fixed) {
    if (Is(word, "Uniform"))
        PrintMessage("%s            Prior      = Uniform(%1.2lf,%1.2lf)\n", mi, uniform[0], uniform[1]);
    else if (Is(word, "Exponential"))
        PrintMessage("%s            Prior      = Exponential(%1.2lf)\n", mi, exponential);
    else if (Is(word, "Fixed"))
        PrintMessage("%s            Prior      = Fixed(%1.2lf)\n", mi, fixed);
}

void PrintOmegaPrior(const M &m) {
    const QrlFlt *pi = nullptr;
    if (Is(m.omegavar, "Equal")) {
        if (Is(m.omegapr, "Dirichlet"))
            PrintMessage("%s            Prior      = Dirichlet(%1.2lf,%1.2lf)\n", mi, m.omegaprDirichlet[0],
                         m.omegaprDirichlet[1]);
        else if (Is(m.omegapr, "Fixed"))
            PrintMessage("%s            Prior      = Fixed(%1.2lf)\n", mi, m.omegaprFixed);
    } else if (Is(m.omegavar, "Ny98")) {
        if (Is(m.ny98omega1pr, "Beta"))
            PrintMessage("%s            Prior      = Beta(%1.2lf,%1.2lf) on omega(1)\n", mi, m.ny98omega1prBeta[0],
                         m.ny98omega1prBeta[1]);
        else if (Is(m.ny98omega1pr, "Fixed"))
            PrintMessage("%s            Prior      = Fixed(%1.2lf) on omega(1)\n", mi, m.ny98omega1prFixed);
        PrintMessage("%s                         Fixed(1.00) on omega(2)\n", mi);
        if (Is(m.ny98omega3pr, "Uniform"))
            PrintMessage("%s                         Uniform(%1.2lf,%1.2lf) on omega(3)\n", mi,
                         m.ny98omega3prUniform[0], m.ny98omega3prUniform[1]);
        else if (Is(m.ny98omega3pr, "Exponential"))
            PrintMessage("%s                         Exponential(%1.2lf) on omega(3)\n", mi, m.ny98omega3prExponential);
        else if (Is(m.ny98omega3pr, "Fixed"))
            PrintMessage("%s                         Fixed(%1.2lf) on omega(3)\n", mi, m.ny98omega3prFixed);
        if (Is(m.codoncatfreqs, "Dirichlet")) {
            pi = m.codoncatfreqsDirichlet;
            PrintMessage("%s                         Dirichlet(%1.2lf,%1.2lf,%1.2lf) on pi(-), pi(N), and pi(+)\n", mi,
                         pi[0], pi[1], pi[2]);
        } else if (Is(m.codoncatfreqs, "Fixed")) {
            pi = m.codoncatfreqsFixed;
            PrintMessage("%s                         Fixed(%1.2lf,%1.2lf,%1.2lf) on pi(-), pi(N), and pi(+)\n", mi,
                         pi[0], pi[1], pi[2]);
        }
    } else if (Is(m.omegavar, "M3")) {
        if (Is(m.m3omegapr, "Exponential"))
            PrintMessage("%s                         dN1, dN2, dN3, and dS are all exponential random variables\n", mi);
        else if (Is(m.m3omegapr, "Fixed"))
            PrintMessage("%s                         Fixed(%1.2lf,%1.2lf,%1.2lf) for three selection categories\n", mi,
                         m.m3omegaprFixed[0], m.m3omegaprFixed[1], m.m3omegaprFixed[2]);
        if (Is(m.codoncatfreqs, "Dirichlet")) {
            pi = m.codoncatfreqsDirichlet;
            PrintMessage("%s                         Dirichlet(%1.2lf,%1.2lf,%1.2lf) on pi(1), pi(2), and pi(3)\n", mi,
                         pi[0], pi[1], pi[2]);
        } else if (Is(m.codoncatfreqs, "Fixed")) {
            pi = m.codoncatfreqsFixed;
            PrintMessage("%s                         Fixed(%1.2lf,%1.2lf,%1.2lf) on pi(1), pi(2), and pi(3)\n", mi,
                         pi[0], pi[1], pi[2]);
        }
    } else if (Is(m.omegavar, "M10")) {
        PrintMessage("%s                         With probability pi(1), omega is drawn from a Beta(alpha1,beta1) \n",
                     mi);
        PrintMessage("%s                         distribution and with probability pi(2), omega is drawn from\n", mi);
        PrintMessage("%s                         a Gamma(alpha2,beta2) distribution.\n", mi);
        PrintMessage("%s                         The parameters of the beta distribution each follow \n", mi);
        PrintMessage("%s                         independent Uniform(%1.2lf,%1.2lf) priors\n", mi,
                     m.m10betaprUniform[0], m.m10betaprUniform[1]);
        PrintMessage("%s                         The parameters of the gamma distribution each follow  \n", mi);
        PrintMessage("%s                         independent Uniform(%1.2lf,%1.2lf) priors\n", mi,
                     m.m10gammaprUniform[0], m.m10gammaprUniform[1]);
        if (Is(m.codoncatfreqs, "Dirichlet"))
            PrintMessage("%s                         Dirichlet(%1.2lf,%1.2lf) on pi(1) and pi(2)\n", mi,
                         m.codoncatfreqsDirichlet[0], m.codoncatfreqsDirichlet[1]);
        else if (Is(m.codoncatfreqs, "Fixed"))
            PrintMessage("%s                         Fixed(%1.2lf,%1.2lf) on pi(1) and pi(2)\n", mi,
                         m.codoncatfreqsFixed[0], m.codoncatfreqsFixed[1]);
    }
}

void PrintStateFreqPrior(const M &m) {
    if (m.dataType == DATA_STANDARD) {
        if (Is(m.symdirihyperpr, "Uniform"))
            PrintMessage("%s            Prior      = Symmetric dirichlet with uniform(%1.2lf,%1.2lf) variance "
                         "parameter\n",
                         mi, m.symdirihyperprUniform[0], m.symdirihyperprUniform[1]);
        else if (Is(m.symdirihyperpr, "Exponential"))
            PrintMessage("%s            Prior      = Symmetric dirichlet with exponential(%1.2lf) variance parameter\n",
                         mi, m.symdirihyperprExponential);
        else if (Is(m.symdirihyperpr, "Fixed") && m.symdirihyperprFixed == -1.0)
            PrintMessage("%s            Prior      = State frequencies are equal\n", mi);
        else if (Is(m.symdirihyperpr, "Fixed"))
            PrintMessage("%s            Prior      = Symmetric dirichlet with fixed(%1.2lf) variance parameter\n", mi,
                         m.symdirihyperprFixed);
        return;
    }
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
    if (Is(m.statefreqpr, "Dirichlet"))
        PrintMessage("%s            Prior      = Dirichlet\n", mi);
    else if (Is(m.statefreqpr, "Fixed"))
        PrintMessage("%s            Prior      = Fixed\n", mi);
}

void PrintRateMultiplierPrior(int number, int divisions) {
    const int *row = paramNumbers[PARAM_RATEMULTIPLIER];
    int last = -1;
    for (int d = 0; d < divisions; d++)
        if (row[d] == number)
            last = d;
    PrintMessage("%s            Prior      = Dirichlet(", mi);
    for (int d = 0; d < divisions; d++)
        if (row[d] == number)
            PrintMessage(d == last ? "%1.2lf)\n" : "%1.2lf,", divisionModels[d].rateprDirichlet);
}

void PrintBrlensPrior(const M &m) {
    if (Is(m.parsmodel, "Yes")) {
        PrintMessage("%s            Prior      = Branch lengths reconstructed using parsimony\n", mi);
    } else if (Is(m.brlenspr, "Unconstrained")) {
        PrintMessage("%s            Prior      = Branch lengths are Unconstrained:%s", mi, m.unconstrainedpr);
        if (Is(m.unconstrainedpr, "Uniform"))
            PrintMessage("(%1.1lf,%1.1lf)\n", m.brlensprUniform[0], m.brlensprUniform[1]);
        else
            PrintMessage("(%1.1lf)\n", m.brlensprExponential);
    } else if (Is(m.brlenspr, "Clock")) {
        PrintMessage("%s            Prior      = Branch lengths are Clock:%s\n", mi, m.clockpr);
    }
}

void PrintAamodelPrior(const M &m) {
    if (!Is(m.aamodelpr, "Mixed")) {
        PrintMessage("%s            Prior      = Fixed(%s)\n", mi, m.aamodel);
        return;
    }
    int allEqual = 1;
    for (int i = 1; i < NUM_FIXED_AAMODELS; i++)
        if (m.aamodelprMixed[i] != m.aamodelprMixed[0])
            allEqual = 0;
    PrintMessage("%s            Prior      = Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,\n", mi);
    if (allEqual)
        PrintMessage("%s                         Cprev, Vt, and Blossum models have equal prior probability\n", mi);
    else
        PrintMessage("%s                         Cprev, Vt, and Blossum models have unequal prior probability\n", mi);
}

void PrintBrownscalePrior(const M &m) {
    if (Is(m.brownscalepr, "Uniform"))
        PrintMessage("%s            Prior      = Uniform(%1.2lf,%1.2lf)\n", mi, m.brownscaleprUniform[0],
                     m.brownscaleprUniform[1]);
    else if (Is(m.brownscalepr, "Gammamean"))
        PrintMessage("%s            Prior      = Gamma Mean=<char. ave.> Var=%1.2lf\n", mi, m.brownscaleprGammamean);
    else if (Is(m.brownscalepr, "Gamma"))
        PrintMessage("%s            Prior      = Gamma Mean=%lf Var=%1.2lf\n", mi, m.brownscaleprGamma[0],
                     m.brownscaleprGamma[1]);
    else if (Is(m.brownscalepr, "Fixed"))
        PrintMessage("%s            Prior      = Fixed(%1.2lf)\n", mi, m.brownscaleprFixed);
}

void PrintPrior(int kind, int number, const M &m, int divisions) {
    switch (kind) {
    case PARAM_TRATIO:
        if (Is(m.tratiopr, "Beta"))
            PrintMessage("%s            Prior      = Beta(%1.2lf,%1.2lf)\n", mi, m.tratioprBeta[0], m.tratioprBeta[1]);
        else if (Is(m.tratiopr, "Fixed"))
            PrintMessage("%s            Prior      = Fixed(%1.2lf)\n", mi, m.tratioprFixed);
        break;
    case PARAM_REVMAT: {
        const QrlFlt *r = Is(m.revmatpr, "Dirichlet") ? m.revmatprDirichlet : m.revmatprFixed;
        if (Is(m.revmatpr, "Dirichlet"))
            PrintMessage("%s            Prior      = Dirichlet(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", mi, r[0],
                         r[1], r[2], r[3], r[4], r[5]);
        else if (Is(m.revmatpr, "Fixed"))
            PrintMessage("%s            Prior      = Fixed(%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf,%1.2lf)\n", mi, r[0],
                         r[1], r[2], r[3], r[4], r[5]);
        break;
    }
    case PARAM_OMEGA: PrintOmegaPrior(m); break;
    case PARAM_STATEFREQ: PrintStateFreqPrior(m); break;
    case PARAM_SHAPE: PrintCommonPrior(m.shapepr, m.shapeprUniform, m.shapeprExponential, m.shapeprFixed); break;
    case PARAM_PINVAR: PrintCommonPrior(m.pinvarpr, m.pinvarprUniform, 0.0, m.pinvarprFixed); break;
    case PARAM_CORRELATION: PrintCommonPrior(m.ratecorrpr, m.ratecorrprUniform, 0.0, m.ratecorrprFixed); break;
    case PARAM_SWITCHRATES:
        if (Is(m.covswitchpr, "Fixed"))
            PrintMessage("%s            Prior      = Fixed(%1.2lf,%1.2lf)\n", mi, m.covswitchprFixed[0],
                         m.covswitchprFixed[1]);
        else
            PrintCommonPrior(m.covswitchpr, m.covswitchprUniform, m.covswitchprExponential, 0.0);
        break;
    case PARAM_RATEMULTIPLIER: PrintRateMultiplierPrior(number, divisions); break;
    case PARAM_TOPOLOGY:
        if (Is(m.topologypr, "Uniform"))
            PrintMessage("%s            Prior      = All topologies equally probable a priori\n", mi);
        else
            PrintMessage("%s            Prior      = Prior on topologies obeys constraints\n", mi);
        break;
    case PARAM_BRLENS: PrintBrlensPrior(m); break;
    case PARAM_SPECIATIONRATE:
        PrintCommonPrior(m.speciationpr, m.speciationprUniform, m.speciationprExponential, m.speciationprFixed);
        break;
    case PARAM_EXTINCTIONRATE:
        PrintCommonPrior(m.extinctionpr, m.extinctionprUniform, m.extinctionprExponential, m.extinctionprFixed);
        break;
    case PARAM_THETA: PrintCommonPrior(m.thetapr, m.thetaprUniform, m.thetaprExponential, m.thetaprFixed); break;
    case PARAM_AAMODEL: PrintAamodelPrior(m); break;
    case PARAM_BROWNCORR: PrintCommonPrior(m.browncorrpr, m.browncorrprUniform, 0.0, m.browncorrprFixed); break;
    case PARAM_BROWNSCALE: PrintBrownscalePrior(m); break;
    case PARAM_GROWTHRATE:
        PrintCommonPrior(m.growthpr, m.growthprUniform, m.growthprExponential, m.growthprFixed);
        break;
    default: break;
    }
}

// "1", "1 and 3", "1, 2, and 4".
void PrintDivisionList(const int *row, int number, int divisions) {
    int holders = 0;
    for (int d = 0; d < divisions; d++)
        if (row[d] == number)
            holders++;
    PrintMessage(holders == 1 ? "%s            Partition  = " : "%s            Partitions = ", mi);
    int printed = 0;
    for (int d = 0; d < divisions; d++) {
        if (row[d] != number)
            continue;
        if (printed > 0)
            PrintMessage(printed == holders - 1 ? (holders == 2 ? " and " : ", and ") : ", ");
        PrintMessage("%d", d + 1);
        printed++;
    }
    PrintMessage("\n");
}

void PrintParameterBlocks(int divisions) {
    int largest = 0;
    for (int k = 0; k < NUM_PARAM_KINDS; k++)
        for (int d = 0; d < divisions; d++)
            if (paramNumbers[k][d] > largest)
                largest = paramNumbers[k][d];

    for (int number = 1; number <= largest; number++) {
        int kind = -1;
        int first = -1;
        for (int k = 0; k < NUM_PARAM_KINDS && kind < 0; k++)
            for (int d = 0; d < divisions; d++)
                if (paramNumbers[k][d] == number) {
                    kind = k;
                    first = d;
                    break;
                }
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
    if (AssignParamNumbers() == 1) {
        PrintMessage("%s   Problem setting up default links\n", mi);
        return 1;
    }
    int divisions = ActiveDivisionBound();
    PrintMessage("%s   Model settings:\n\n", mi);
    for (int d = 0; d < divisions; d++) {
        PrintDivision(d);
        if (d + 1 < divisions)
            PrintMessage("\n");
    }
    PrintMessage("\n");
    PrintParameterTable(divisions);
    PrintParameterBlocks(divisions);
    return 0;
}

int DoShowmodel() {
    if (matrixDefined == 0) {
        PrintMessage("%s   A matrix must be specified before the model can be defined\n", mi);
        return 1;
    }
    return PrintModelSettings();
}
