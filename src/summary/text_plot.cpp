#include "summary/text_plot.h"

#include <cstddef>
#include <string>

#include "interpreter/output.h"

void PrintTextPlot(const double *x, const double *y, int count, int stride, PlotRange range) {
    // The first point starts the ranges: fixed starting bounds would cut off
    // values beyond them.
    double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (int i = 1; i < count; i++) {
        double xi = x[static_cast<size_t>(i) * stride];
        double yi = y[static_cast<size_t>(i) * stride];
        if (xi < minX)
            minX = xi;
        if (xi > maxX)
            maxX = xi;
        if (yi < minY)
            minY = yi;
        if (yi > maxY)
            maxY = yi;
    }

    int binCount[PLOT_WIDTH] = {};
    double binSum[PLOT_WIDTH] = {};
    for (int i = 0; i < count; i++) {
        double xi = x[static_cast<size_t>(i) * stride];
        // Equal x everywhere (a single row) leaves no width: all go to bin 0.
        // The comparisons also place a position that overflowed.
        double pos = maxX > minX ? (xi - minX) / (maxX - minX) * PLOT_WIDTH : 0.0;
        int bin = 0;
        if (pos >= PLOT_WIDTH - 1)
            bin = PLOT_WIDTH - 1;
        else if (pos > 0.0)
            bin = static_cast<int>(pos);
        binCount[bin]++;
        binSum[bin] += y[static_cast<size_t>(i) * stride];
    }
    double binMean[PLOT_WIDTH] = {};
    for (int b = 0; b < PLOT_WIDTH; b++) {
        if (binCount[b] == 0)
            continue;
        // A mean lies within the values it is taken over; rounding must not
        // carry it past the frame and lose its star.
        double mean = binSum[b] / binCount[b];
        binMean[b] = mean > maxY ? maxY : (mean < minY ? minY : mean);
    }

    double top = maxY;
    double bottom = minY;
    if (range == PLOT_WITH_MARGIN) {
        if (maxY - minY >= 1e-6) {
            double margin = 0.025 * (maxY - minY);
            top = maxY + margin;
            bottom = minY - margin;
        } else {
            top = binMean[0] + 0.1;
            bottom = binMean[0] - 0.1;
        }
    }
    double step = (top - bottom) * (1.0 / PLOT_HEIGHT);

    const std::string dashes(PLOT_WIDTH, '-');
    const std::string blanks(PLOT_WIDTH, ' ');
    PrintMessage("\n   +%s+ %1.2lf\n", dashes.c_str(), top);
    for (int n = PLOT_HEIGHT - 1; n >= 0; n--) {
        double low = bottom + n * step;
        // The top row closes at the top itself, which n + 1 steps may miss
        // by a rounding.
        double high = n == PLOT_HEIGHT - 1 ? top : bottom + (n + 1) * step;
        std::string row(PLOT_WIDTH, ' ');
        for (int b = 0; b < PLOT_WIDTH; b++)
            if (binCount[b] > 0 && low < binMean[b] && binMean[b] <= high)
                row[b] = '*';
        PrintMessage("   |%s|\n", row.c_str());
    }
    std::string frame = dashes;
    for (int b = 6; b < PLOT_WIDTH; b += 6)
        frame[b] = '+';
    PrintMessage("   +%s+ %1.2lf\n", frame.c_str(), bottom);
    PrintMessage("   ^%s^\n", blanks.c_str());
    PrintMessage("   %1.0lf%s%1.0lf\n\n", minX, blanks.c_str(), maxX);
}
