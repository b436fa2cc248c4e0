/*
 * Ties each command word to the function that completes it, if it has one, to the kinds of token
 * that may follow it, and to the parameters it takes. A command record names its parameters by
 * number, and that number is the position in parmTable holding the parameter's name, its value
 * words and the handler of its tokens. commandTable is constant data, while parmTable has no
 * entries until InitParmTable has run, so that call must come before any parameter is looked up.
 * Handlers compare names and value words literally, so their spelling matters as much as their
 * position.
 */
#include "interpreter/command_table.h"

#include "interpreter/char_sets.h"
#include "interpreter/constraints.h"
#include "interpreter/data_block.h"
#include "interpreter/exclusion.h"
#include "interpreter/execute.h"
#include "interpreter/help.h"
#include "interpreter/interpreter.h"
#include "interpreter/log.h"
#include "interpreter/partitions.h"
#include "interpreter/reset.h"
#include "interpreter/set_report.h"
#include "interpreter/status_displays.h"
#include "interpreter/text_pages.h"
#include "interpreter/user_tree.h"
#include "mcmc/chain_settings.h"
#include "mcmc/mcmc_command.h"
#include "mcmc/props.h"
#include "model/link_unlink.h"
#include "model/lset.h"
#include "model/model_report.h"
#include "model/prset.h"
#include "summary/comparetree.h"
#include "summary/plot.h"
#include "summary/sump.h"
#include "summary/sample_tree.h"
#include "summary/sumt.h"
#include "summary/trees_block.h"
#include "interpreter/tokenizer.h"

namespace {
// Turns a token kind into one bit, so that the kinds a command accepts can be or-ed into one mask:
// B(TOK_NAME) | B(TOK_NUMBER) lets either follow the command word. A kind numbered 3 gives 8.
// Kinds must stay below 31 to fit a positive int.
constexpr int B(int kind) { return 1 << kind; }
} // namespace

// ORDER MATTERS: record 0 is the NEXUS header; records 1 to 51 stay in
// alphabetical order so that every full name precedes the longer names it
// prefixes (Mcmc before Mcmcp).
const CommandDef commandTable[NUM_COMMANDS] = {
    {0, "#", 0, nullptr, 1, {0}, B(TOK_PARAMETER),
     "", 1, 0},
    {1, "About", 0, DoAbout, 0, {-1}, B(TOK_SEMICOLON),
     "Describes the program", 0, 1},
    {2, "Acknowledgments", 0, DoAcknowledgments, 0, {-1}, B(TOK_SEMICOLON),
     "Shows program acknowledgments", 0, 1},
    {3, "Begin", 0, nullptr, 3, {1, 2, 3}, B(TOK_PARAMETER),
     "Denotes beginning of block in file", 1, 1},
    {4, "Calibrate", 0, DoCalibrate, 1, {120}, B(TOK_PARAMETER),
     "Assigns dates to terminals or constrained nodes", 0, 0},
    {5, "Charset", 0, DoCharset, 1, {15}, B(TOK_PARAMETER),
     "Assigns a group of sites to a set", 0, 1},
    {6, "Charstat", 0, DoCharstat, 0, {-1}, B(TOK_SEMICOLON),
     "Shows status of characters", 0, 1},
    {7, "Citations", 0, DoCitations, 0, {-1}, B(TOK_SEMICOLON),
     "Appropriate citation of program", 0, 1},
    {8, "Comparetree", 0, DoComparetree, 4, {127, 128, 129, 130}, B(TOK_PARAMETER) | B(TOK_SEMICOLON),
     "Compares the trees from two tree files", 0, 1},
    {9, "Constraint", 0, DoConstraint, 1, {66}, B(TOK_PARAMETER),
     "Defines a constraint on tree topology", 0, 0},
    {10, "Ctype", 0, DoCtype, 1, {65}, B(TOK_PARAMETER),
     "Assigns ordering for the characters", 0, 1},
    {11, "Databreaks", 1, DoDatabreaks, 1, {94}, B(TOK_NUMBER),
     "Defines nucleotide pairs (doublets) for stem models", 0, 1},
    {12, "Delete", 1, DoDelete, 1, {47}, B(TOK_NAME) | B(TOK_NUMBER),
     "Deletes taxa from the analysis", 0, 1},
    {13, "Deroot", 0, DoDeroot, 0, {-1}, B(TOK_SEMICOLON),
     "Deroots user tree", 0, 1},
    {14, "Dimensions", 0, DoDimensions, 2, {4, 5}, B(TOK_PARAMETER),
     "Defines size of character matrix", 1, 1},
    {15, "Disclaimer", 0, DoDisclaimer, 0, {-1}, B(TOK_SEMICOLON),
     "Describes program disclaimer", 0, 1},
    {16, "End", 0, DoEnd, 0, {-1}, B(TOK_SEMICOLON),
     "Denotes end of a block in file", 1, 1},
    {17, "Exclude", 1, DoExclude, 1, {45}, B(TOK_NAME) | B(TOK_NUMBER),
     "Excludes sites from the analysis", 0, 1},
    {18, "Execute", 1, DoExecute, 1, {12}, B(TOK_NAME),
     "Executes a file", 0, 1},
    {19, "Format", 0, DoFormat, 5, {6, 7, 8, 9, 10}, B(TOK_PARAMETER),
     "Defines character format in data block", 1, 1},
    {20, "Help", 1, DoHelp, 1, {50}, B(TOK_SEMICOLON) | B(TOK_NAME),
     "Provides detailed description of commands", 0, 1},
    {21, "Include", 1, DoInclude, 1, {46}, B(TOK_NAME) | B(TOK_NUMBER),
     "Includes sites", 0, 1},
    {22, "Link", 0, DoLink, 16, {55, 56, 57, 58, 59, 60, 61, 62, 63, 72, 73, 74, 75, 76, 106, 119}, B(TOK_PARAMETER),
     "Links parameters across character partitions", 0, 1},
    {23, "Log", 0, DoLog, 5, {86, 87, 88, 89, 90}, B(TOK_PARAMETER),
     "Logs screen output to a file", 0, 1},
    {24, "Lset", 0, DoLset, 13, {28, 29, 30, 31, 32, 33, 34, 40, 51, 52, 53, 91, 92}, B(TOK_PARAMETER),
     "Sets the parameters of the likelihood model", 0, 1},
    {25, "Manual", 0, DoManual, 1, {126}, B(TOK_PARAMETER) | B(TOK_SEMICOLON),
     "Prints a command reference to a text file", 0, 1},
    {26, "Matrix", 1, DoMatrix, 1, {11}, B(TOK_SEMICOLON) | B(TOK_QUESTION) | B(TOK_DASH) | B(TOK_LPAREN) | B(TOK_RPAREN) | B(TOK_NAME) | B(TOK_NUMBER) | B(TOK_STAR) | B(TOK_BANG) | B(TOK_PERCENT) | B(TOK_WHATEVER) | B(TOK_LBRACE) | B(TOK_RBRACE),
     "Defines matrix of characters in data block", 1, 1},
    {27, "Mcmc", 0, DoMcmc, 18, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 85, 99, 113, 114, 115, 116, 117}, B(TOK_PARAMETER) | B(TOK_SEMICOLON),
     "Starts Markov chain Monte Carlo analysis", 0, 1},
    {28, "Mcmcp", 0, DoMcmcp, 18, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 85, 99, 113, 114, 115, 116, 117}, B(TOK_PARAMETER),
     "Sets the parameters of a chain (without starting analysis)", 0, 1},
    {29, "Outgroup", 1, DoOutgroup, 1, {79}, B(TOK_NAME) | B(TOK_NUMBER),
     "Changes outgroup taxon", 0, 1},
    {30, "Pairs", 1, DoPairs, 1, {93}, B(TOK_NUMBER),
     "Defines nucleotide pairs (doublets) for stem models", 0, 1},
    {31, "Partition", 0, DoPartition, 1, {16}, B(TOK_PARAMETER),
     "Assigns a character partition", 0, 1},
    {32, "Plot", 0, DoPlot, 4, {107, 108, 109, 110}, B(TOK_PARAMETER) | B(TOK_SEMICOLON),
     "Plots parameters from MCMC analysis", 0, 1},
    {33, "Prset", 0, DoPrset, 27, {35, 36, 37, 38, 39, 41, 42, 43, 44, 54, 64, 67, 68, 69, 70, 71, 77, 101, 102, 103, 104, 105, 111, 112, 118, 121, 122}, B(TOK_PARAMETER),
     "Sets the priors for the parameters", 0, 1},
    {34, "Props", 0, DoProps, 0, {-1}, B(TOK_SEMICOLON),
     "Set proposal probabilities", 0, 1},
    {35, "Quit", 0, DoQuit, 0, {-1}, B(TOK_SEMICOLON),
     "Quits the program", 0, 1},
    {36, "Report", 1, DoSetAndReport, 3, {123, 124, 125}, B(TOK_PARAMETER),
     "Controls how certain model parameters are reported", 0, 1},
    {37, "Restore", 1, DoRestore, 1, {48}, B(TOK_NAME) | B(TOK_NUMBER),
     "Restores taxa", 0, 1},
    {38, "Root", 0, DoRoot, 0, {-1}, B(TOK_SEMICOLON),
     "Roots user tree", 0, 1},
    {39, "Set", 0, DoSetAndReport, 3, {13, 14, 95}, B(TOK_PARAMETER),
     "Sets run conditions and defines active data partition", 0, 1},
    {40, "Showmatrix", 0, DoShowmatrix, 0, {-1}, B(TOK_SEMICOLON),
     "Shows current character matrix", 0, 1},
    {41, "Showmodel", 0, DoShowmodel, 0, {-1}, B(TOK_SEMICOLON),
     "Shows model settings", 0, 1},
    {42, "Showtree", 0, DoShowtree, 0, {-1}, B(TOK_SEMICOLON),
     "Shows user tree", 0, 1},
    {43, "Sump", 0, DoSump, 2, {97, 98}, B(TOK_PARAMETER) | B(TOK_SEMICOLON),
     "Summarizes parameters from MCMC analysis", 0, 1},
    {44, "Sumt", 0, DoSumt, 5, {81, 82, 83, 96, 100}, B(TOK_PARAMETER) | B(TOK_SEMICOLON),
     "Summarizes trees from MCMC analysis", 0, 1},
    {45, "Taxastat", 0, DoTaxastat, 0, {-1}, B(TOK_SEMICOLON),
     "Shows status of taxa", 0, 1},
    {46, "Taxset", 0, DoTaxset, 1, {49}, B(TOK_PARAMETER),
     "Assigns a group of taxa to a set", 0, 1},
    {47, "Translate", 1, DoTranslate, 1, {84}, B(TOK_NAME) | B(TOK_NUMBER),
     "Defines alternative names for taxa", 1, 1},
    {48, "Tree", 0, DoTree, 1, {80}, B(TOK_PARAMETER),
     "Defines a tree from MCMC analysis", 1, 1},
    {49, "Unlink", 0, DoUnlink, 16, {55, 56, 57, 58, 59, 60, 61, 62, 63, 72, 73, 74, 75, 76, 106, 119}, B(TOK_PARAMETER),
     "Unlinks parameters across character partitions", 0, 1},
    {50, "Usertree", 1, DoUsertree, 1, {78}, B(TOK_EQUALS),
     "Defines a single user tree", 0, 1},
    {51, "Version", 0, DoVersion, 0, {-1}, B(TOK_SEMICOLON),
     "Shows program version", 0, 1},
};

// Reached by position, because names repeat: Filename, Burnin, Applyto, Tratio and others occur
// more than once with different handlers. In commandTable the count before an index list must
// equal the length of that list. Commands without parameters have count 0 and the list {-1}, which
// is not a position in this array.
ParmDef parmTable[NUM_PARMS];

// Indices are fixed: commandTable refers to parameters by them. Value lists
// left empty here take free values or are filled in by their command's owner.
void InitParmTable() {
    // Value words are each closed by a bar, the last one included, so a list of one word still
    // ends in a bar. This entry belongs to command record 0, the header.
    parmTable[0] = {"NEXUS", "NEXUS|", DoNexusParm};
    // Entries 1 to 3 are the block names that Begin takes. They share one handler, which therefore
    // has to tell the blocks apart by the name.
    parmTable[1] = {"Data", "", DoBeginParm};
    parmTable[2] = {"Quorlin", "", DoBeginParm};
    // This filler name stands on many entries, mostly those whose first token is text chosen by
    // the user. It cannot identify a parameter; only the position does.
    parmTable[3] = {"Xxxxxxxxxx", "", DoBeginParm};
    // ReadDimension compares the name with "Ntax" exactly and takes every other name for Nchar, so
    // a change of spelling here would store the number of taxa as the number of characters.
    parmTable[4] = {"Ntax", "", DoDimensionsParm};
    parmTable[5] = {"Nchar", "", DoDimensionsParm};
    // DoFormatParm recognises this name literally, and SetInterleave treats a value other than
    // "Yes" as no. Rename or extend the list only together with those two.
    parmTable[6] = {"Interleave", "Yes|No|", DoFormatParm};
    // The order and spelling must match typeNames in the data block code. TypeOfWord compares
    // whole words, and one added only here would come back as type 0.
    parmTable[7] = {"Datatype", "Dna|Rna|Protein|Restriction|Standard|Continuous|Mixed|", DoFormatParm};
    // Gap, Missing and Matchchar have no word list because their value is one free character.
    // FindSymbolOption looks these three names up literally in symbolOptions.
    parmTable[8] = {"Gap", "", DoFormatParm};
    parmTable[9] = {"Missing", "", DoFormatParm};
    parmTable[10] = {"Matchchar", "", DoFormatParm};
    // The single parameter of Matrix. DoMatrixParm ignores the name and receives the taxon names
    // and cells themselves as tokens.
    parmTable[11] = {"MatrixInfo", "", DoMatrixParm};
    // One of several entries called Filename. Each command has its own, because an entry holds
    // just one handler.
    parmTable[12] = {"Filename", "", DoExecuteParm};
    // Set takes this entry, the next one and 95. A command's parameters need not be neighbours,
    // since its record lists each number.
    parmTable[13] = {"Autoclose", "Yes|No|", DoSetParm};
    // A parameter of Set, distinct from the Partition command, whose own parameter is entry 16.
    parmTable[14] = {"Partition", "", DoSetParm};
    parmTable[15] = {"Xxxxxxxxxx", "", DoCharsetParm};
    parmTable[16] = {"Xxxxxxxxxx", "", DoPartitionParm};
    // Mcmc and Mcmcp list the same 18 numbers, so a value given to either goes through the same
    // entry and handler. A parameter added to one list but not the other would be accepted by that
    // command alone.
    parmTable[17] = {"Seed", "", DoMcmcParm};
    parmTable[18] = {"Ngen", "", DoMcmcParm};
    parmTable[19] = {"Samplefreq", "", DoMcmcParm};
    parmTable[20] = {"Printfreq", "", DoMcmcParm};
    parmTable[21] = {"Nchains", "", DoMcmcParm};
    parmTable[22] = {"Temp", "", DoMcmcParm};
    parmTable[23] = {"Filename", "", DoMcmcParm};
    parmTable[24] = {"Burnin", "", DoMcmcParm};
    // A closed choice: the two words are the whole list. An empty list, as on the entries around
    // this one, leaves the checking of a value to the handler.
    parmTable[25] = {"Startingtree", "Random|User|", DoMcmcParm};
    parmTable[26] = {"Nperts", "", DoMcmcParm};
    parmTable[27] = {"Savebrlens", "Yes|No|", DoMcmcParm};
    // The Lset parameters start here and run to 34, then go on at 40, 51 to 53, 91 and 92.
    parmTable[28] = {"Nucmodel", "4by4|Doublet|Codon|", DoLsetParm};
    // These choices are digits, but they are held as text and separated like words; 3 or 4 is not
    // in the list.
    parmTable[29] = {"Nst", "1|2|6|", DoLsetParm};
    parmTable[30] = {"Aamodel", "Poisson|Equalin|Jones|Dayhoff|Mtrev|Mtmam|Wag|Rtrev|", DoLsetParm};
    parmTable[31] = {"Parsmodel", "Yes|No|", DoLsetParm};
    parmTable[32] = {"Omegavar", "Equal|Ny98|M3|M10|", DoLsetParm};
    parmTable[33] = {"Code", "Universal|Vertmt|Mycoplasma|Yeast|Ciliates|Metmt|", DoLsetParm};
    parmTable[34] = {"Coding", "All|Variable|Noabsencesites|Nopresencesites|Informative|", DoLsetParm};
    // The Prset parameters start here. Two Lset entries further on, 40 and 51, interrupt or follow
    // this stretch, so the handler on the line, not the neighbourhood, tells the owner.
    parmTable[35] = {"Seqerror", "", DoPrsetParm};
    parmTable[36] = {"Tratiopr", "Beta|Fixed|", DoPrsetParm};
    parmTable[37] = {"Revmatpr", "Dirichlet|Fixed|", DoPrsetParm};
    parmTable[38] = {"Omegapr", "Dirichlet|Fixed|", DoPrsetParm};
    parmTable[39] = {"Statefreqpr", "Dirichlet|Fixed|", DoPrsetParm};
    // Belongs to Lset although Prset entries stand on both sides. Moving it next to the other Lset
    // entries would shift positions that commandTable relies on.
    parmTable[40] = {"Ngammacat", "", DoLsetParm};
    parmTable[41] = {"Shapepr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    parmTable[42] = {"Ratecorrpr", "Uniform|Fixed|", DoPrsetParm};
    parmTable[43] = {"Pinvarpr", "Uniform|Fixed|", DoPrsetParm};
    parmTable[44] = {"Covswitchpr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    parmTable[45] = {"Xxxxxxxxxx", "", DoExcludeParm};
    parmTable[46] = {"Xxxxxxxxxx", "", DoIncludeParm};
    parmTable[47] = {"Xxxxxxxxxx", "", DoDeleteParm};
    parmTable[48] = {"Xxxxxxxxxx", "", DoRestoreParm};
    parmTable[49] = {"Xxxxxxxxxx", "", DoTaxsetParm};
    parmTable[50] = {"Xxxxxxxxxx", "", DoHelpParm};
    // Applyto exists twice, here for Lset and at 54 for Prset, so that each command applies its
    // own settings through its own handler.
    parmTable[51] = {"Applyto", "", DoLsetParm};
    parmTable[52] = {"Rates", "Equal|Gamma|Propinv|Invgamma|Adgamma|", DoLsetParm};
    parmTable[53] = {"Covarion", "Yes|No|", DoLsetParm};
    parmTable[54] = {"Applyto", "", DoPrsetParm};
    // Link and Unlink share this entry and the others handled by DoLinkUnlinkParm. Neither the
    // name nor the position tells the handler which of the two commands is being read.
    parmTable[55] = {"Tratio", "", DoLinkUnlinkParm};
    parmTable[56] = {"Revmat", "", DoLinkUnlinkParm};
    parmTable[57] = {"Omega", "", DoLinkUnlinkParm};
    parmTable[58] = {"Statefreq", "", DoLinkUnlinkParm};
    parmTable[59] = {"Shape", "", DoLinkUnlinkParm};
    parmTable[60] = {"Pinvar", "", DoLinkUnlinkParm};
    parmTable[61] = {"Correlation", "", DoLinkUnlinkParm};
    parmTable[62] = {"Ratemultiplier", "", DoLinkUnlinkParm};
    parmTable[63] = {"Switchrates", "", DoLinkUnlinkParm};
    parmTable[64] = {"Symdirihyperpr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    // Ctype and, on the next line, Constraint read user text first. DoConstraintParm ignores the
    // filler name and takes the token as the name of the new constraint.
    parmTable[65] = {"Xxxxxxxxxx", "", DoCtypeParm};
    parmTable[66] = {"Xxxxxxxxxx", "", DoConstraintParm};
    parmTable[67] = {"Topologypr", "Uniform|Constraints|", DoPrsetParm};
    parmTable[68] = {"Brlenspr", "Unconstrained|Clock|", DoPrsetParm};
    parmTable[69] = {"Speciationpr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    parmTable[70] = {"Extinctionpr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    parmTable[71] = {"Thetapr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    // The second stretch of Link and Unlink entries, 72 to 76; the remaining two are 106 and 119.
    // A linkable parameter has to appear in the lists of both commands.
    parmTable[72] = {"Topology", "", DoLinkUnlinkParm};
    parmTable[73] = {"Brlens", "", DoLinkUnlinkParm};
    parmTable[74] = {"Speciationrate", "", DoLinkUnlinkParm};
    parmTable[75] = {"Extinctionrate", "", DoLinkUnlinkParm};
    parmTable[76] = {"Theta", "", DoLinkUnlinkParm};
    // A Prset entry that stands apart from the stretch ending at 71.
    parmTable[77] = {"Ratepr", "Variable|Dirichlet|Fixed|", DoPrsetParm};
    parmTable[78] = {"Xxxxxxxxxx", "", DoUsertreeParm};
    parmTable[79] = {"Xxxxxxxxxx", "", DoOutgroupParm};
    parmTable[80] = {"Xxxxxxxxxx", "", DoTreeParm};
    // Sumt owns 81 to 83 and also 96 and 100. Its Burnin is separate from those of Mcmc, Sump,
    // Plot and Comparetree, which have entries of their own.
    parmTable[81] = {"Filename", "", DoSumtParm};
    parmTable[82] = {"Burnin", "", DoSumtParm};
    parmTable[83] = {"Contype", "Halfcompat|Allcompat|", DoSumtParm};
    parmTable[84] = {"Xxxxxxxxxx", "", DoTranslateParm};
    // An Mcmc and Mcmcp parameter outside their first stretch of 17 to 27; the others are 99 and
    // 113 to 117.
    parmTable[85] = {"Swapfreq", "", DoMcmcParm};
    // Start, Stop, Append and Replace carry no value words, so nothing in the table limits what
    // may follow them; DoLogParm decides.
    parmTable[86] = {"Start", "", DoLogParm};
    parmTable[87] = {"Stop", "", DoLogParm};
    parmTable[88] = {"Filename", "", DoLogParm};
    parmTable[89] = {"Append", "", DoLogParm};
    parmTable[90] = {"Replace", "", DoLogParm};
    parmTable[91] = {"Nbetacat", "", DoLsetParm};
    parmTable[92] = {"Augment", "Yes|No|", DoLsetParm};
    parmTable[93] = {"Xxxxxxxxxx", "", DoPairsParm};
    parmTable[94] = {"Xxxxxxxxxx", "", DoDatabreaksParm};
    // Belongs to Set, with the same Yes and No list and the same handler as Autoclose.
    parmTable[95] = {"Nowarnings", "Yes|No|", DoSetParm};
    parmTable[96] = {"Showtreeprobs", "Yes|No|", DoSumtParm};
    parmTable[97] = {"Filename", "", DoSumpParm};
    parmTable[98] = {"Burnin", "", DoSumpParm};
    parmTable[99] = {"Reweight", "", DoMcmcParm};
    parmTable[100] = {"Displaygeq", "", DoSumtParm};
    // Entries 101 to 105 go to Prset. The digits in this name and the next are part of the
    // parameter's name and have to be kept in the literal text.
    parmTable[101] = {"Ny98omega1pr", "Beta|Fixed|", DoPrsetParm};
    parmTable[102] = {"Ny98omega3pr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    parmTable[103] = {"Codoncatfreqs", "Dirichlet|Fixed|", DoPrsetParm};
    parmTable[104] = {"Sampleprob", "", DoPrsetParm};
    parmTable[105] = {"Aamodelpr", "Fixed|Mixed|", DoPrsetParm};
    // The linkable Aamodel. Entry 30 has the same name but belongs to Lset and carries a list of
    // model words.
    parmTable[106] = {"Aamodel", "", DoLinkUnlinkParm};
    parmTable[107] = {"Filename", "", DoPlotParm};
    parmTable[108] = {"Parameter", "", DoPlotParm};
    // Plot's only closed choice; its file name, parameter and burn-in take free values.
    parmTable[109] = {"Match", "Perfect|Consistentwith|All|", DoPlotParm};
    parmTable[110] = {"Burnin", "", DoPlotParm};
    parmTable[111] = {"Brownscalepr", "Uniform|Gamma|Gammamean|Fixed|", DoPrsetParm};
    parmTable[112] = {"Browncorrpr", "Uniform|Fixed|", DoPrsetParm};
    // Entries 113 to 117 complete the lists of Mcmc and Mcmcp. Both records must count 18 as long
    // as they hold these five.
    parmTable[113] = {"Pbf", "", DoMcmcParm};
    parmTable[114] = {"Pbfinitburnin", "", DoMcmcParm};
    parmTable[115] = {"Pbfsamplefreq", "", DoMcmcParm};
    parmTable[116] = {"Pbfsampletime", "", DoMcmcParm};
    parmTable[117] = {"Pbfsampleburnin", "", DoMcmcParm};
    parmTable[118] = {"Growthpr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    parmTable[119] = {"Growthrate", "", DoLinkUnlinkParm};
    // DoCalibrateParm ignores the filler name: the token is the name of a taxon or of a constraint
    // defined earlier.
    parmTable[120] = {"Xxxxxxxxxx", "", DoCalibrateParm};
    parmTable[121] = {"Calwaitpr", "Uniform|Exponential|Fixed|", DoPrsetParm};
    parmTable[122] = {"M3omegapr", "Exponential|Fixed|", DoPrsetParm};
    // Entries 123 to 125 belong to Report. The first two repeat names from Link and Unlink, but
    // here they take a word that selects a form of output.
    parmTable[123] = {"Tratio", "Ratio|Dir|", DoReportParm};
    parmTable[124] = {"Revmat", "Ratio|Dir|", DoReportParm};
    parmTable[125] = {"Ratemult", "Scaled|Ratio|Dir|", DoReportParm};
    parmTable[126] = {"Filename", "", DoManualParm};
    parmTable[127] = {"Filename1", "", DoComparetreeParm};
    parmTable[128] = {"Filename2", "", DoComparetreeParm};
    parmTable[129] = {"Outputname", "", DoComparetreeParm};
    // The last position, one below NUM_PARMS. A new parameter goes after it, with NUM_PARMS
    // raised, and is out of reach until a command record lists its number and counts it.
    parmTable[130] = {"Burnin", "", DoComparetreeParm};
}
