#include "mcmc/kind_proposals.h"

#include "mcmc/brlen_moves.h"
#include "mcmc/clock_topology_moves.h"
#include "mcmc/param_moves.h"
#include "mcmc/topology_moves.h"
#include "mcmc/tree_prior_moves.h"

namespace {

// Each proposal file fills the rows of its own kinds, so the files stay apart.
struct ProposalTable {
    ProposeFn byKind[MAX_MOVE_KINDS] = {};
    ProposalTable() {
        RegisterBrlenProposals(byKind);
        RegisterParamProposals(byKind);
        RegisterTreePriorProposals(byKind);
        RegisterTopologyProposals(byKind);
        RegisterClockTopologyProposals(byKind);
    }
};

} // namespace

ProposeFn KindProposal(int kind) {
    static const ProposalTable table;
    return kind >= 0 && kind < MAX_MOVE_KINDS ? table.byKind[kind] : nullptr;
}
