#include "mcmc/calibration_wait.h"

#include <string_view>

#include "model/prior_description.h"

static_assert(std::string_view(DescribePrior(PRIOR_CALWAIT).words[CALWAIT_FIXED - 1].word) == "Fixed");

int CalwaitCodeOf(int division) {
    const PriorDescription &prior = DescribePrior(PRIOR_CALWAIT);
    const PriorWordDescription *w = PriorWordInForce(prior, divisionModels[division]);
    if (w == nullptr)
        return CALWAIT_NOT_SET;
    return static_cast<int>(w - prior.words) + 1;
}
