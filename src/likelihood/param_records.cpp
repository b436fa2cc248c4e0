#include "likelihood/param_records.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_models.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "model/param_numbers.h"

// Standard data with frequencies of their own (the symmetric-Dirichlet
// hyperparameter not fixed at infinity) lie out as follows, and the chain
// model records, the starting values, the eigen sets and the transition
// probabilities all keep to it:
//   - a multistate character is a pattern with three or more states,
//     unordered or ordered; each has its own frequencies, its own eigen set
//     and its own transition matrices;
//   - frequencies (derived values of the state-frequency parameter): first
//     the 2 x betaCatCount values that all binary patterns share (when some
//     division served has binary patterns), then one block of s values per
//     multistate pattern, division after division; patternFreqPos points at
//     each pattern's block, and the sympi list names the blocks in order;
//   - eigen sets of a division (cijkSize, chain_models.cpp): one set of
//     s (s^2 + 2) doubles per multistate pattern of that division, in
//     pattern order, so a division's sets are its own entries of the sympi
//     list (DivisionSympiEntries);
//   - transition matrices of a division: first the betaCatCount x
//     gammaCatCount binary matrices (2 x 2), then gammaCatCount matrices of
//     s x s per multistate pattern in pattern order; patternTransProbPos
//     points at each pattern's first matrix.
// With the hyperparameter fixed at infinity every class of patterns shares
// one block of equal frequencies and one block of matrices instead.

namespace {

// The slot of each kind in a division's chain model; the continuous kinds
// have none.
ParamRecord *ChainModel::*const kindSlots[NUM_PARAM_KINDS] = {
    &ChainModel::tratioParam,     &ChainModel::revmatParam,     &ChainModel::omegaParam,
    &ChainModel::statefreqParam,  &ChainModel::shapeParam,      &ChainModel::pinvarParam,
    &ChainModel::correlationParam, &ChainModel::switchratesParam, &ChainModel::ratemultParam,
    &ChainModel::topologyParam,   &ChainModel::brlensParam,     &ChainModel::speciationParam,
    &ChainModel::extinctionParam, &ChainModel::thetaParam,      &ChainModel::aamodelParam,
    nullptr,                      nullptr,                      &ChainModel::growthParam};

constexpr int MAX_STANDARD_STATES = 10;
constexpr int MAX_ORDERED_STATES = 6;

// One parameter before the records exist: what it is, the divisions it
// serves (a slice of the run's list), its value layout and its columns.
struct ParamPlan {
    int kind = 0;
    int extra = 0;       // the fixed rate multiplier of the divisions without one
    int firstDiv = 0;    // into the list of served divisions
    int divCount = 0;
    int combo = 0;
    int values = 0;
    int subValues = 0;
    int sympiCount = 0;
    std::string columns;
};

int HasOwnFrequencies(const ChainModel &cm, int i) {
    return cm.patternStates[i] > 2 && (cm.patternOrdering[i] == 0 || cm.patternOrdering[i] == 1);
}

// Frequencies of a standard state-frequency parameter. Returns the number
// of derived values; *sympi counts the multistate patterns.
int LayOutStandardFrequencies(const int *divs, int count, int infinite, int *sympi) {
    *sympi = 0;
    for (int k = 0; k < count; k++) {
        const ChainModel &cm = chainModels[divs[k]];
        for (int i = 0; cm.patternFreqPos != nullptr && i < cm.patternCount; i++)
            cm.patternFreqPos[i] = 0;
    }
    int total = 0;
    if (infinite == 1) {
        // One block of equal frequencies per class of patterns present.
        for (int s = 2; s <= MAX_STANDARD_STATES; s++) {
            int present = 0;
            for (int k = 0; k < count; k++)
                present |= chainModels[divs[k]].hasUnordered[s - 2];
            if (present == 0)
                continue;
            for (int k = 0; k < count; k++) {
                const ChainModel &cm = chainModels[divs[k]];
                for (int i = 0; i < cm.patternCount; i++)
                    if (cm.patternOrdering[i] != 0 || cm.patternStates[i] > s)
                        cm.patternFreqPos[i] += s;
            }
            total += s;
        }
        for (int s = 3; s <= MAX_ORDERED_STATES; s++) {
            int present = 0;
            for (int k = 0; k < count; k++)
                present |= chainModels[divs[k]].hasOrdered[s - 3];
            if (present == 0)
                continue;
            for (int k = 0; k < count; k++) {
                const ChainModel &cm = chainModels[divs[k]];
                for (int i = 0; i < cm.patternCount; i++)
                    if (cm.patternOrdering[i] == 1 && cm.patternStates[i] > s)
                        cm.patternFreqPos[i] += s;
            }
            total += s;
        }
        return total;
    }
    int binary = 0;
    for (int k = 0; k < count; k++)
        binary |= chainModels[divs[k]].hasUnordered[0];
    if (binary == 1)
        total = 2 * chainModels[divs[0]].betaCatCount;
    for (int k = 0; k < count; k++) {
        const ChainModel &cm = chainModels[divs[k]];
        int matrices = binary == 1 && cm.hasUnordered[0] == 1 ? 4 * cm.betaCatCount * cm.gammaCatCount : 0;
        for (int i = 0; i < cm.patternCount; i++) {
            if (HasOwnFrequencies(cm, i) == 0) {
                cm.patternTransProbPos[i] = 0;
                continue;
            }
            const int s = cm.patternStates[i];
            cm.patternFreqPos[i] = total;
            total += s;
            cm.patternTransProbPos[i] = matrices;
            matrices += cm.gammaCatCount * s * s;
            (*sympi)++;
        }
    }
    return total;
}

void Append(std::string &columns, const std::string &name) {
    if (!columns.empty())
        columns += '\t';
    columns += name;
}

std::string Numbered(const char *format, int k) {
    char text[32];
    std::snprintf(text, sizeof(text), format, k);
    return text;
}

const char *const nucleotideLetters = "ACGT";
const char *const aminoAcidNames[] = {"Ala", "Arg", "Asn", "Asp", "Cys", "Gln", "Glu", "Gly", "His", "Ile",
                                      "Leu", "Lys", "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val"};

std::vector<std::string> StatefreqNames(const DivisionModel &m) {
    std::vector<std::string> names;
    if (m.dataType == DATA_PROTEIN) {
        for (const char *aa : aminoAcidNames)
            names.push_back(std::string("pi(") + aa + ")");
    } else if (m.dataType == DATA_RESTRICTION) {
        names = {"pi(0)", "pi(1)"};
    } else if (NucmodelCodeOf(m) == NUCMODEL_4BY4) {
        for (int i = 0; i < 4; i++)
            names.push_back(std::string("pi(") + nucleotideLetters[i] + ")");
    } else if (NucmodelCodeOf(m) == NUCMODEL_DOUBLET) {
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                names.push_back(std::string("pi(") + nucleotideLetters[i] + nucleotideLetters[j] + ")");
    } else {
        for (int c = 0; c < m.dataStateCount && c < 64; c++) {
            std::string name = "pi(";
            for (int k = 0; k < 3; k++)
                name += nucleotideLetters[m.senseCodonNucs[c][k] & 3];
            names.push_back(name + ")");
        }
    }
    return names;
}

// Value counts and column names by kind, from the first division served.
// 0, or 1 for a parameter that cannot be laid out.
int LayOut(ParamPlan &p, const int *divs) {
    const DivisionModel &m = divisionModels[divs[0]];
    const int g = m.ngammacat;
    std::vector<std::string> names;
    switch (p.kind) {
    case PARAM_TRATIO:
        p.values = 1;
        if (runTratioReport == TRATIO_REPORT_RATIO)
            names = {"kappa"};
        else
            names = {"ti", "tv"};
        break;
    case PARAM_REVMAT:
        p.values = 6;
        names = {"r(G<->T)", "r(C<->T)", "r(C<->G)", "r(A<->T)", "r(A<->G)", "r(A<->C)"};
        break;
    case PARAM_OMEGA:
        switch (OmegavarCodeOf(m)) {
        case OMEGAVAR_NY98:
            p.values = 3;
            p.subValues = 6;
            names = {"omega(-)", "omega(N)", "omega(+)", "pi(-)", "pi(N)", "pi(+)"};
            break;
        case OMEGAVAR_M3:
            p.values = 3;
            p.subValues = 6;
            names = {"omega(1)", "omega(2)", "omega(3)", "pi(1)", "pi(2)", "pi(3)"};
            break;
        case OMEGAVAR_M10:
            p.values = m.numM10GammaCats + m.numM10BetaCats;
            p.subValues = p.values + 8;
            for (int k = 1; k <= p.values; k++)
                names.push_back(Numbered("omega(%d)", k));
            for (const char *name : {"beta(alpha)", "beta(beta)", "gamma(alpha)", "gamma(beta)", "pi(1)", "pi(2)"})
                names.push_back(name);
            break;
        default:
            p.values = 1;
            names = {"omega"};
            break;
        }
        break;
    case PARAM_STATEFREQ:
        if (m.dataType == DATA_STANDARD) {
            const int infinite = HasInfiniteSymdirihyper(m);
            p.values = infinite == 1 ? 0 : 1;
            p.subValues = LayOutStandardFrequencies(divs, p.divCount, infinite, &p.sympiCount);
            names = {"symdir"};
        } else if (m.dataType >= DATA_DNA && m.dataType <= DATA_RESTRICTION) {
            p.subValues = m.dataStateCount;
            p.values = p.combo == PRIOR_COMBO_STATEFREQ_DIRICHLET ? m.dataStateCount : 0;
            names = StatefreqNames(m);
        } else {
            PrintMessage("%s   Unknown data type in SetChainParams\n", messageIndent);
            return 0;
        }
        break;
    case PARAM_SHAPE:
        p.values = 1;
        p.subValues = g;
        names = {"alpha"};
        break;
    case PARAM_PINVAR:
        p.values = 1;
        names = {"pinvar"};
        break;
    case PARAM_CORRELATION:
        p.values = 1;
        p.subValues = g * g;
        names = {"rho"};
        hasAdgamma = 1;
        break;
    case PARAM_SWITCHRATES:
        p.values = 2;
        p.subValues = g * g;
        names = {"s(off->on)", "s(on->off)"};
        break;
    case PARAM_RATEMULTIPLIER:
        p.values = p.extra == 1 ? 1 : p.divCount;
        p.subValues = p.extra == 1 ? 0 : 3 * p.divCount;
        // Named by division, without the suffix; the fixed one has no column.
        for (int k = 0; p.extra == 0 && k < p.divCount; k++)
            Append(p.columns, Numbered("m{%d}", divs[k] + 1));
        return 0;
    case PARAM_TOPOLOGY: {
        int clocks = 0;
        for (int k = 0; k < p.divCount; k++)
            clocks += std::strcmp(divisionModels[divs[k]].brlenspr, "Clock") == 0;
        if (clocks > 1) {
            PrintMessage("%s   ERROR: Only one clock per topology allowed!\n", messageIndent);
            return 1;
        }
        return 0;
    }
    case PARAM_SPECIATIONRATE:
        p.values = 1;
        names = {"lambda"};
        break;
    case PARAM_EXTINCTIONRATE:
        p.values = 1;
        names = {"mu"};
        break;
    case PARAM_THETA:
        p.values = 1;
        names = {"theta"};
        break;
    case PARAM_AAMODEL:
        p.values = 1;
        p.subValues = NUM_FIXED_AAMODELS;
        names = {"aamodel"};
        break;
    case PARAM_GROWTHRATE:
        p.values = 1;
        names = {"growthRate"};
        break;
    default: // branch lengths, and the continuous kinds, which hold no values
        return 0;
    }
    std::string suffix;
    DivisionSuffix(divs, p.divCount, suffix);
    for (const std::string &name : names)
        Append(p.columns, name + suffix);
    return 0;
}

} // namespace

int DivisionSuffix(const int *divs, int count, std::string &text) {
    text.clear();
    if (numActiveDivisions <= 1)
        return 0;
    if (count == numActiveDivisions) {
        text = "{all}";
        return 1;
    }
    text = "{";
    for (int k = 0; k < count; k++)
        text += (k > 0 ? "," : "") + std::to_string(divs[k] + 1);
    text += "}";
    return 1;
}

int MakeDivisionSuffix(const ParamRecord *param, std::string &text) {
    return DivisionSuffix(param->relevantDivs, param->relevantDivCount, text);
}

int SetChainParams() {
    paramCount = treeCount = 0;
    hasAdgamma = hasOmegaCats = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        if (std::strcmp(divisionModels[d].augment, "Yes") == 0) {
            PrintMessage("%s   Data augmentation (Lset Augment=Yes) is not supported; set Augment=No\n",
                         messageIndent);
            return 1;
        }
    }
    if (BuildChainModels() == 1)
        return 1;
    if (allocFlags[ALLOC_PARAMS] == 1) {
        PrintMessage("%s   params or relevantParts not free in SetChainParams\n", messageIndent);
        return 1;
    }

    // The divisions of parameter number k: those holding k in the first row
    // that holds it.
    int highest = 0, withoutRateMultiplier = 0;
    for (int r = 0; r < NUM_PARAM_KINDS; r++)
        for (int d = 0; d < numActiveDivisions; d++)
            highest = paramNumbers[r][d] > highest ? paramNumbers[r][d] : highest;
    for (int d = 0; d < numActiveDivisions; d++)
        withoutRateMultiplier += paramNumbers[PARAM_RATEMULTIPLIER][d] <= 0;
    std::vector<ParamPlan> plans;
    std::vector<int> served;
    for (int k = 1; k <= highest; k++) {
        ParamPlan p;
        p.firstDiv = static_cast<int>(served.size());
        for (int r = 0; r < NUM_PARAM_KINDS && p.divCount == 0; r++) {
            for (int d = 0; d < numActiveDivisions; d++) {
                if (paramNumbers[r][d] == k) {
                    p.kind = r;
                    served.push_back(d);
                    p.divCount++;
                }
            }
        }
        plans.push_back(p);
    }
    if (withoutRateMultiplier > 0) {
        ParamPlan p;
        p.kind = PARAM_RATEMULTIPLIER;
        p.extra = 1;
        p.firstDiv = static_cast<int>(served.size());
        for (int d = 0; d < numActiveDivisions; d++) {
            if (paramNumbers[PARAM_RATEMULTIPLIER][d] <= 0) {
                served.push_back(d);
                p.divCount++;
            }
        }
        plans.push_back(p);
    }
    size_t textSize = 0;
    for (ParamPlan &p : plans) {
        if (p.divCount == 0)
            continue;
        const int *divs = &served[p.firstDiv];
        p.combo = PriorComboId(p.kind, divs, p.divCount, p.extra);
        if (LayOut(p, divs) == 1)
            return 1;
        textSize += p.columns.size() + 1;
    }

    const int count = static_cast<int>(plans.size());
    const RunArray group[] = {
        {HEAP_ARRAY(params, ALLOC_PARAMS), static_cast<size_t>(count)},
        {HEAP_ARRAY(relevantParts, ALLOC_PARAMS), served.size()},
        {HEAP_ARRAY(paramColumnText, ALLOC_PARAMS), textSize},
    };
    if (AllocRunArrays(group, "%s   params or relevantParts not free in SetChainParams\n",
                       "%s   Problem allocating params and relevantParts\n") == 1)
        return 1;
    paramCount = count;
    for (size_t i = 0; i < served.size(); i++)
        relevantParts[i] = served[i];

    char *text = paramColumnText;
    for (int i = 0; i < count; i++) {
        const ParamPlan &p = plans[i];
        ParamRecord &rec = params[i];
        rec.paramIndex = i;
        rec.kind = p.kind;
        rec.priorComboId = p.combo;
        rec.valueCount = p.values;
        rec.subValueCount = p.subValues;
        rec.relevantDivs = relevantParts + p.firstDiv;
        rec.relevantDivCount = p.divCount;
        rec.sympiCount = p.sympiCount;
        rec.proposalWeight = 1.0;
        rec.printToFile = IsEstimatedCombo(p.combo);
        std::memcpy(text, p.columns.c_str(), p.columns.size() + 1);
        rec.columnNames = text;
        text += p.columns.size() + 1;
        if (kindSlots[p.kind] == nullptr)
            continue;
        for (int k = 0; k < p.divCount; k++)
            chainModels[rec.relevantDivs[k]].*kindSlots[p.kind] = &rec;
    }
    return 0;
}

void DivisionSympiEntries(const ParamRecord *param, int division, int *first, int *count) {
    *first = *count = 0;
    for (int k = 0; k < param->relevantDivCount; k++) {
        const int d = param->relevantDivs[k];
        const ChainModel &cm = chainModels[d];
        int own = 0;
        for (int i = 0; cm.patternStates != nullptr && i < cm.patternCount; i++)
            own += HasOwnFrequencies(cm, i);
        if (d == division) {
            *count = own;
            return;
        }
        *first += own;
    }
}

QrlFlt DivisionRateMultiplier(int division, int chain) {
    const ParamRecord *p = chainModels[division].ratemultParam;
    const QrlFlt *v = ParamValuesAt(p, chain, curState[chain]);
    if (p->valueCount == 1)
        return v[0];
    for (int k = 0; k < p->relevantDivCount; k++)
        if (p->relevantDivs[k] == division)
            return v[k];
    return 0.0;
}
