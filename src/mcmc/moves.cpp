/*
 * Builds the weighted list of moves for a run and draws from it. SetMoves pairs parameters with
 * kinds through MoveApplies, counts the pairs, allocates that many and fills them with normalised
 * running sums, which PickMove searches with one uniform draw. It reads params and moveKinds, so
 * both have to be ready beforehand, and FreeMoves has to release one list before the next can be
 * built.
 */
#include "mcmc/moves.h"

#include "interpreter/output.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "mcmc/calibration_wait.h"
#include "mcmc/kind_proposals.h"
#include "mcmc/props.h"
#include "numerics/random_numbers.h"

Move *moves = nullptr;
int numMoves = 0;
ProposeFn (*kindProposalSource)(int kind) = KindProposal;

namespace {

const HeapArray moveArrays[] = {HEAP_ARRAY(moves, ALLOC_MOVES)};

// The waiting time of a fixed Calwaitpr is not a parameter, so no move
// changes it.
int MoveApplies(const ParamRecord &p, int kindIndex) {
    const MoveKind &kind = moveKinds[kindIndex];
    // The negated comparison also turns away a product that is not a number. The same product
    // becomes the move's raw weight in SetMoves.
    if (KindAppliesTo(kind, p.priorComboId) == 0 || !(kind.rate * p.proposalWeight > MIN_MOVE_RATE))
        return 0;
    if (kindIndex == MOVE_CLOCK_RATE_MULTIPLIER && p.relevantDivCount > 0 &&
        CalwaitCodeOf(p.relevantDivs[0]) == CALWAIT_FIXED)
        return 0;
    return 1;
}

} // namespace

int SetMoves() {
    // The weights must be set before the count, because MoveApplies multiplies by them.
    for (int i = 0; i < paramCount; i++)
        params[i].proposalWeight = 1.0;
    int count = 0;
    for (int i = 0; i < paramCount; i++)
        for (int k = 0; k < numMoveKinds; k++)
            count += MoveApplies(params[i], k);
    if (allocFlags[ALLOC_MOVES] == 1) {
        PrintMessage("%s   Space for moves is not free in SetMoves\n", messageIndent);
        return 1;
    }
    // A run with nothing to propose would only repeat its first state.
    if (count == 0) {
        PrintMessage("%s   No parameter can be changed: every move that applies has a proposal rate of %g or less "
                     "(see Props)\n",
                     messageIndent, MIN_MOVE_RATE);
        return 1;
    }
    // The size comes from the same test as the filling loop below, so the list is filled exactly.
    if (AllocHeapArray(moveArrays[0], static_cast<size_t>(count), "SetMoves") == 1)
        return 1;
    numMoves = 0;
    double sum = 0.0;
    for (int i = 0; i < paramCount; i++) {
        for (int k = 0; k < numMoveKinds; k++) {
            if (MoveApplies(params[i], k) == 0)
                continue;
            const MoveKind &kind = moveKinds[k];
            Move &m = moves[numMoves++];
            m.name = kind.name;
            m.propose = kind.propose;
            // Points into params, so that array must stay in place as long as the moves are used.
            m.param = &params[i];
            m.prob = kind.rate * params[i].proposalWeight;
            sum += m.prob;
            // Rates 1 and 3 give running sums 1 and 4, which the division by 4 below turns into
            // 0.25 and 1; a draw of 0.3 then picks the second move.
            m.cumProb = sum;
            m.acceptCount = m.tryCount = 0;
            m.tuning[0] = kind.tuning[0];
            m.tuning[1] = kind.tuning[1];
        }
    }
    for (int i = 0; i < numMoves; i++) {
        moves[i].prob /= sum;
        moves[i].cumProb /= sum;
    }
    // The division leaves the last sum a rounding away from 1.
    moves[numMoves - 1].cumProb = 1.0;

    PrintMessage("%s   The chain will use the following moves:\n", messageIndent);
    PrintMessage("%s      With prob.  Chain will change\n", messageIndent);
    for (int i = 0; i < numMoves; i++)
        PrintMessage("%s       %6.2f %%   param. %d %s\n", messageIndent, 100.0 * moves[i].prob,
                     moves[i].param->paramIndex + 1, moves[i].name);
    return 0;
}

int RefuseUnbuiltMoves() {
    int refused = 0;
    for (int k = 0; k < numMoveKinds; k++) {
        if (moveKinds[k].propose != nullptr)
            continue;
        int used = 0;
        for (int i = 0; i < paramCount && used == 0; i++)
            used = MoveApplies(params[i], k);
        if (used == 0)
            continue;
        refused = 1;
        const int cell = moveKinds[k].cell;
        // The items are numbered from 1, so cell 0 is item 1; cells from NUM_PROPS_ITEMS on have
        // no item to name.
        if (cell < NUM_PROPS_ITEMS)
            PrintMessage("%s   The move \"%s\" cannot be run yet: set its rate to 0 with Props, item %d\n",
                         messageIndent, moveKinds[k].name, cell + 1);
        else
            PrintMessage("%s   The move \"%s\" cannot be run yet, and no Props item sets its rate: choose a model "
                         "without the parameters it changes\n",
                         messageIndent, moveKinds[k].name);
    }
    return refused;
}

int PickMove(int *seed) {
    const double u = DrawUniform(seed);
    for (int i = 0; i < numMoves; i++)
        if (moves[i].cumProb > u)
            return i;
    // Reached only if the draw is not below the last running sum of 1; with an empty list it gives
    // -1.
    return numMoves - 1;
}

std::span<const HeapArray> MoveArrays() { return moveArrays; }

void FreeMoves() {
    FreeHeapArrays(moveArrays);
    numMoves = 0;
}
