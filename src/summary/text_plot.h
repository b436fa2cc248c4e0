// The 60 x 15 text plot of a sampled quantity (y) against the generation
// (x), drawn by Plot, Sump and Comparetree.
#pragma once

constexpr int PLOT_WIDTH = 60;
constexpr int PLOT_HEIGHT = 15;

enum PlotRange {
    PLOT_WITH_MARGIN,   // the y range widened by 2.5 % on each side (Plot)
    PLOT_WITHOUT_MARGIN // from the smallest to the largest y (Sump, Comparetree)
};

// Draws count points (count at least 1); the i-th x and y are x[i * stride]
// and y[i * stride]. Prints the frame, the rows and the x labels; a title
// is the caller's.
void PrintTextPlot(const double *x, const double *y, int count, int stride, PlotRange range);
