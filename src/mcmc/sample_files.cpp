/*
 * Turns the current state of one chain into text lines and adds them to the run's open files.
 * OpenSampleFiles fills the shared handles and their names, WriteSample then runs for each sample,
 * and CloseSampleFiles empties both again. A line is built whole in a string before WriteAndFlush
 * sends it, so a failure while collecting values writes nothing of that line. Generation 1 also
 * carries the stamp and the heads, and the tree files get their closing line at the last
 * generation, so both must be sampled for complete files.
 */
#include "mcmc/sample_files.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/log.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/run_conditions.h"
#include "interpreter/yes_no_question.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"
#include "likelihood/like_storage.h"
#include "likelihood/omega_cat_likes.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"
#include "mcmc/chain_loop.h"
#include "mcmc/chain_settings.h"
#include "mcmc/run_stamp.h"
#include "model/link_table.h"

FILE *pFile = nullptr;
FILE *tFiles[MAX_SAMPLE_TREE_FILES] = {};
FILE *calFiles[MAX_SAMPLE_TREE_FILES] = {};
double *posSelProbs = nullptr;

namespace {

// The answer to an overwrite question, its line end not counted.
constexpr size_t ANSWER_CHARS = 99;

// The names the open files were opened under, for the write messages.
std::string pFileName;
std::string tFileNames[MAX_SAMPLE_TREE_FILES];
std::string calFileNames[MAX_SAMPLE_TREE_FILES];

const HeapArray posSelProbsArray = HEAP_ARRAY(posSelProbs, ALLOC_POS_SEL_PROBS);

// The stem read within its field, so a field without its NUL cannot carry
// a name past its end.
std::string Stem() { return std::string(mcmcSettings.filename, strnlen(mcmcSettings.filename, CHAIN_NAME_SIZE)); }

void AppendFormat(std::string &text, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a small stack buffer first and straight into the string when the result does not
// fit there; a format error leaves text as it was.
void AppendFormat(std::string &text, const char *format, ...) {
    char small[64];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, which each way out
    // has to end.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // length leaves out the NUL, so 63 characters still fit the buffer and 64 take the other
    // branch.
    if (static_cast<size_t>(length) < sizeof(small)) {
        text.append(small, static_cast<size_t>(length));
    } else {
        // A "%lf" of a huge value runs to hundreds of digits.
        const size_t start = text.size();
        // The extra character is room for the NUL that vsnprintf writes; the last resize drops it
        // again, so the next append follows directly on the text.
        text.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(&text[start], static_cast<size_t>(length) + 1, format, again);
        text.resize(start + static_cast<size_t>(length));
    }
    va_end(again);
}

// Closed slots hold nullptr, so without the null tests a null file would match one of them. A file
// whose head line is being written is not in its slot yet and gets the general name.
const char *NameOfFile(const FILE *file) {
    if (file == pFile && file != nullptr)
        return pFileName.c_str();
    for (int k = 0; k < MAX_SAMPLE_TREE_FILES; k++) {
        if (file == tFiles[k] && file != nullptr)
            return tFileNames[k].c_str();
        if (file == calFiles[k] && file != nullptr)
            return calFileNames[k].c_str();
    }
    return "sample file";
}

// A sample that did not reach the disk is lost, so the run must stop.
int WriteAndFlush(FILE *file, const std::string &text) {
    if (file == nullptr) {
        PrintMessage("%s   The sample file is not open\n", messageIndent);
        return 1;
    }
    // Flushing with every sample brings a full disk to light at that sample, not when the buffer
    // next fills or the file is closed.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
        std::ferror(file) != 0) {
        PrintMessage("%s   Could not write to file \"%s\"\n", messageIndent, NameOfFile(file));
        return 1;
    }
    return 0;
}

// Takes the address of the handle so that it can null it, which makes a second call do nothing.
void CloseFile(FILE **file) {
    if (*file != nullptr)
        std::fclose(*file);
    *file = nullptr;
}

int Exists(const std::string &name) {
    FILE *probe = std::fopen(name.c_str(), "r");
    if (probe == nullptr)
        return 0;
    std::fclose(probe);
    return 1;
}

// The run's sample files in the order they are asked about and opened.
struct SampleFile {
    std::string name;
    // Where the handle and its name go once the file is open: pFile and pFileName, or one entry of
    // the file-level arrays.
    FILE **slot;
    std::string *slotName;
    // 1 for both kinds of tree file, which start with "#NEXUS"; 0 for the parameter file.
    int nexusHead;
};

// Tree files come first, then the calibrated ones, then the parameter file. The names are made
// from the full counts, not the capped ones, because a lone file is named differently from one of
// several.
std::vector<SampleFile> RunSampleFiles() {
    std::vector<SampleFile> files;
    const int trees = treeCount < MAX_SAMPLE_TREE_FILES ? treeCount : MAX_SAMPLE_TREE_FILES;
    const int calibrated = calibratedTreeCount < MAX_SAMPLE_TREE_FILES ? calibratedTreeCount : MAX_SAMPLE_TREE_FILES;
    for (int k = 0; k < trees; k++)
        files.push_back({TreeFileName(k, treeCount), &tFiles[k], &tFileNames[k], 1});
    for (int k = 0; k < calibrated; k++)
        files.push_back({CalTreeFileName(k, calibratedTreeCount), &calFiles[k], &calFileNames[k], 1});
    files.push_back({ParamFileName(), &pFile, &pFileName, 0});
    return files;
}

FILE *OpenForWriting(const SampleFile &f) {
    FILE *opened = OpenWriteText(f.name.c_str());
    // A head line that cannot be written counts as a failed open, so the caller has one nullptr
    // case to handle.
    if (opened != nullptr && f.nexusHead == 1 && WriteAndFlush(opened, "#NEXUS\n") == 1) {
        std::fclose(opened);
        return nullptr;
    }
    return opened;
}

// Ends the question with its answer: overwrite on yes, append on no (and at
// the end of the input, so no sample already on disk is lost).
FILE *AskAndOpen(const SampleFile &f, int firstQuestion) {
    // A tree file's question starts with a blank line; the parameter file's does so when no
    // question came before it.
    if (f.nexusHead == 1 || firstQuestion == 1)
        PrintMessage("\n");
    PrintMessage("%s   File \"%s\" already exists\n", messageIndent, f.name.c_str());
    PrintMessage("%s   Overwrite information in this file (yes/no): ", messageIndent);
    if (ReadYesNoAnswer("%s   Enter Yes or No: ", ANSWER_CHARS) == 1) {
        FILE *opened = OpenForWriting(f);
        if (opened != nullptr)
            PrintMessage("%s   Overwriting file \"%s\"\n\n", messageIndent, f.name.c_str());
        return opened;
    }
    // Appending goes past OpenForWriting, so no second "#NEXUS" line lands in the middle of the
    // file.
    FILE *opened = OpenAppendText(f.name.c_str());
    if (opened != nullptr)
        PrintMessage("%s   Appending to file \"%s\"\n\n", messageIndent, f.name.c_str());
    return opened;
}

// Values as the parameter file records them (the Report forms included).
void AppendParamValues(std::string &line, const ParamRecord &p, int chain) {
    const int state = curState[chain];
    const QrlFlt *v = ParamValuesAt(&p, chain, state);
    const QrlFlt *sub = ParamSubValuesAt(&p, chain, state);
    switch (p.kind) {
    case PARAM_TRATIO:
        // The Dir form splits the ratio into two shares that sum to 1: a ratio of 4 is written as
        // 0.8 and 0.2.
        if (runTratioReport == TRATIO_REPORT_DIR)
            AppendFormat(line, "%lf\t%lf\t", v[0] / (1.0 + v[0]), 1.0 / (1.0 + v[0]));
        else
            AppendFormat(line, "%lf\t", v[0]);
        return;
    case PARAM_REVMAT: {
        QrlFlt sum = 0.0;
        for (int k = 0; k < p.valueCount; k++)
            sum += v[k];
        // The comparison is exact, so any text other than "Dir" writes the rates unscaled.
        const int dir = std::strcmp(reportSettings.revmat, "Dir") == 0;
        for (int k = 0; k < p.valueCount; k++)
            AppendFormat(line, "%lf\t", dir ? v[k] / sum : v[k]);
        return;
    }
    case PARAM_STATEFREQ:
        // The upper bound takes in the id right after the named one as well. Under these priors
        // the values themselves are the columns; otherwise the sub-values are.
        if (p.priorComboId >= PRIOR_COMBO_SYMDIR_UNIFORM && p.priorComboId <= PRIOR_COMBO_SYMDIR_EXPONENTIAL + 1) {
            for (int k = 0; k < p.valueCount; k++)
                AppendFormat(line, "%lf\t", v[k]);
        } else {
            for (int k = 0; k < p.subValueCount; k++)
                AppendFormat(line, "%lf\t", sub[k]);
        }
        return;
    case PARAM_RATEMULTIPLIER: {
        // The derived values: n division weights, then the n raw rates.
        const int n = p.valueCount;
        const QrlFlt *raw = sub + n;
        // Raw rates of 1 and 3 are written as they are under "Ratio", as 0.25 and 0.75 under
        // "Dir", and as the parameter's own values under any other setting.
        if (std::strcmp(reportSettings.ratemult, "Ratio") == 0) {
            for (int k = 0; k < n; k++)
                AppendFormat(line, "%lf\t", raw[k]);
        } else if (std::strcmp(reportSettings.ratemult, "Dir") == 0) {
            QrlFlt sum = 0.0;
            for (int k = 0; k < n; k++)
                sum += raw[k];
            for (int k = 0; k < n; k++)
                AppendFormat(line, "%lf\t", raw[k] / sum);
        } else {
            for (int k = 0; k < n; k++)
                AppendFormat(line, "%lf\t", v[k]);
        }
        return;
    }
    default:
        break;
    }
    // Reached by the kinds without a case of their own; an omega parameter with category
    // frequencies goes on to add further columns after its values.
    for (int k = 0; k < p.valueCount; k++)
        AppendFormat(line, "%lf\t", v[k]);
    if (p.kind != PARAM_OMEGA || p.priorComboId < PRIOR_COMBO_NY98_FIRST)
        return;
    if (p.priorComboId >= PRIOR_COMBO_M10_FIRST) {
        // Categories B + G: their frequencies, the two totals, the totals'
        // Dirichlet parameters, then the beta and the gamma pairs.
        const int cats = p.valueCount;
        // With 8 categories this writes sub-values 12 to 15 and then 8 and 9. The order differs
        // from the storage order, and the two Dirichlet parameters at 10 and 11 are not written.
        for (int k = 0; k < 4; k++)
            AppendFormat(line, "%lf\t", sub[cats + 4 + k]);
        for (int k = 0; k < 2; k++)
            AppendFormat(line, "%lf\t", sub[cats + k]);
    } else {
        for (int k = 0; k < 3; k++)
            AppendFormat(line, "%lf\t", sub[k]);
    }
}

// The header and the sample line both ask this one test, which keeps the calRate columns in step.
int IsCalibratedBrlens(const ParamRecord &p) {
    return p.kind == PARAM_BRLENS && p.relevantDivCount > 0 && p.priorComboId >= PRIOR_COMBO_CALIBRATED_BRLENS_FIRST &&
           p.priorComboId <= PRIOR_COMBO_CLOCK_BRLENS_LAST;
}

// The likelihood function bound to the division tells whether it has categories, so no separate
// flag has to agree with it.
int HasOmegaCategories(int d) { return chainModels[d].divisionLnLike == DivisionLnLikeOmegaCats ? 1 : 0; }

// The codons with a selection probability, each as its characters
// (0-based) and the probability of its first character's pattern.
struct SelectionColumn {
    std::vector<int> chars;
    double probability;
};

// Finds the probabilities pattern by pattern and then regroups them by codon. posSelProbs lives
// within this call alone: both ways out after its allocation free it, and the columns keep copies
// of the values.
int CollectSelectionColumns(int chain, std::vector<SelectionColumn> &columns) {
    if (AllocHeapArray(posSelProbsArray, static_cast<size_t>(numPatterns), "PrintStates") == 1)
        return 1;
    // Probabilities are never negative, so -1.0 marks the patterns that no division fills in
    // below.
    for (int i = 0; i < numPatterns; i++)
        posSelProbs[i] = -1.0;
    for (int d = 0; d < numActiveDivisions; d++) {
        if (HasOmegaCategories(d) == 0)
            continue;
        const ChainTree *tree = GetChainTree(chainModels[d].brlensParam, chain, curState[chain]);
        CalcPosSelProbs(tree->rootNode->left, d, chain);
    }
    const size_t bytes = static_cast<size_t>(nchar) * sizeof(int);
    // Asking for at least one element keeps a null result from meaning anything but a failed
    // allocation.
    int *printedChar = static_cast<int *>(std::calloc(nchar > 0 ? static_cast<size_t>(nchar) : 1, sizeof(int)));
    if (printedChar == nullptr) {
        PrintMessage("%s   Problem allocating printedChar (%.0f)\n", messageIndent, static_cast<double>(bytes));
        FreeHeapArrays({&posSelProbsArray, 1});
        return 1;
    }
    for (int c = 0; c < nchar; c++) {
        // An excluded character stands for no pattern.
        const int pattern = compCharPos[c];
        if (printedChar[c] == 1 || pattern == NOT_IN_PATTERNS || pattern < 0 || pattern >= numPatterns ||
            posSelProbs[pattern] < 0.0)
            continue;
        SelectionColumn column{{}, posSelProbs[pattern]};
        // Characters that share a positive charId form one codon: with id 7 on characters 0, 1 and
        // 2, the column made at 0 takes all three, and the marks make the outer loop skip 1 and 2.
        // A character with id 0 stands alone.
        for (int k = c; k < nchar; k++) {
            if (k == c || (charId[c] > 0 && charId[k] == charId[c])) {
                printedChar[k] = 1;
                column.chars.push_back(k);
            }
        }
        columns.push_back(column);
    }
    std::free(printedChar);
    FreeHeapArrays({&posSelProbsArray, 1});
    return 0;
}

// The columns must keep the order in which PrintStates writes its values: tree lengths, clock
// rates, printed parameters, selection probabilities. A change to a loop here needs the same
// change there, and columnNames has to list as many names as AppendParamValues writes.
std::string HeaderLine(const std::vector<SelectionColumn> &selection) {
    std::string header = "Gen\tLnL\t";
    std::string suffix;
    for (int i = 0; i < paramCount; i++) {
        if (params[i].kind == PARAM_BRLENS && params[i].relevantDivCount > 0) {
            MakeDivisionSuffix(&params[i], suffix);
            header += "TL" + suffix + "\t";
        }
    }
    for (int i = 0; i < paramCount; i++) {
        if (IsCalibratedBrlens(params[i]) == 1) {
            MakeDivisionSuffix(&params[i], suffix);
            header += "calRate" + suffix + "\t";
        }
    }
    for (int i = 0; i < paramCount; i++)
        if (params[i].printToFile == 1 && params[i].columnNames != nullptr && params[i].columnNames[0] != '\0')
            header += std::string(params[i].columnNames) + "\t";
    for (const SelectionColumn &column : selection) {
        header += "pr+(";
        // Characters are counted from 1 in the file, so the codon of characters 0, 1 and 2 is
        // headed pr+(1,2,3).
        for (size_t k = 0; k < column.chars.size(); k++)
            AppendFormat(header, "%s%d", k > 0 ? "," : "", column.chars[k] + 1);
        header += ")\t";
    }
    return header + "\n";
}

// The translate table of the kept taxa, numbered as the tips.
int AppendTreesBlockHead(std::string &text) {
    AppendFormat(text, "[ID: %s]\nbegin trees;\n   translate\n", mcmcStamp);
    int number = 0;
    for (int t = 0; t < ntax; t++) {
        if (excludedTaxa[t] != 0)
            continue;
        char name[NAME_COPY_SIZE];
        if (CopyNthName(taxaNames, name, t + 1) == 1) {
            PrintMessage("%s   Could not find taxon %d\n", messageIndent, t + 1);
            return 1;
        }
        // Excluded taxa take no number: of A, B and C with B excluded, A is 1 and C is 2. The
        // closing semicolon depends on numChainTaxa being the count of the kept taxa.
        number++;
        AppendFormat(text, "      %2d %s%s\n", number, name, number == numChainTaxa ? ";" : ",");
    }
    return 0;
}

int WriteTreeLine(int gen, const std::string &newick, FILE *file) {
    std::string text;
    if (gen == 1 && AppendTreesBlockHead(text) == 1)
        return 1;
    AppendFormat(text, "   tree rep.%d = ", gen);
    text += newick;
    text += ";\n";
    // Tested apart from the head, so a run of one generation gets the head, its tree and "end;" in
    // a single write.
    if (gen == mcmcSettings.ngen)
        text += "end;\n";
    return WriteAndFlush(file, text);
}

// Newick text without recursion, so a tree of many taxa needs no deep
// stack. label writes what follows a tip; below what follows an interior
// node (its length); third the extra member of the node below the root.
template <typename Tip, typename Below, typename Third>
std::string NewickFromRoot(const ChainTree *tree, Tip label, Below below, Third third) {
    // Each interior node passes through three stages: open the bracket and go left, write the
    // comma and go right, then close. For a top node with tip 1 on its left and the pair 2 and 3
    // on its right, without lengths, this gives (1,(2,3)), or (1,(2,3),4) when third adds root tip
    // 4.
    std::string text;
    const NodeRec *top = tree->rootNode->left;
    struct Step {
        const NodeRec *node;
        int stage;
    };
    std::vector<Step> stack{{top, 0}};
    while (!stack.empty()) {
        Step &s = stack.back();
        const NodeRec *p = s.node;
        if (p->left == nullptr || p->right == nullptr) {
            label(text, p);
            stack.pop_back();
        } else if (s.stage == 0) {
            text += "(";
            // The stage must be set before the push, because growing the vector can move its
            // elements and leave s dangling.
            s.stage = 1;
            stack.push_back({p->left, 0});
        } else if (s.stage == 1) {
            text += ",";
            s.stage = 2;
            stack.push_back({p->right, 0});
        } else {
            // The extra member has to come before the closing bracket to belong to the top node,
            // which gets no length of its own after it.
            if (p == top)
                third(text);
            text += ")";
            if (p != top)
                below(text, p);
            stack.pop_back();
        }
    }
    return text;
}

} // namespace

std::string ParamFileName() { return Stem() + ".p"; }

// With the stem "run", a lone tree goes to run.t, and the first of several to run.tree1.t.
std::string TreeFileName(int k, int count) {
    return count <= 1 ? Stem() + ".t" : Stem() + ".tree" + std::to_string(k + 1) + ".t";
}

// With the stem "run", a lone calibrated tree goes to run.cal, and the second of several to
// run.cal2.cal.
std::string CalTreeFileName(int k, int count) {
    return count <= 1 ? Stem() + ".cal" : Stem() + ".cal" + std::to_string(k + 1) + ".cal";
}

// Closes whatever an earlier run left open before it reuses the slots, and refuses a run with more
// trees than there are slots, so that no tree goes unwritten.
int OpenSampleFiles() {
    CloseSampleFiles();
    if (treeCount > MAX_SAMPLE_TREE_FILES || calibratedTreeCount > MAX_SAMPLE_TREE_FILES) {
        PrintMessage("%s   A run writes at most %d tree files\n", messageIndent, MAX_SAMPLE_TREE_FILES);
        return 1;
    }
    const std::vector<SampleFile> files = RunSampleFiles();
    // Every name is looked up before the first file is opened, since opening for writing creates
    // the file; the questions thus describe the disk as it was before this call.
    std::vector<int> existed;
    for (const SampleFile &f : files)
        existed.push_back(Exists(f.name));
    int asked = 0;
    for (size_t k = 0; k < files.size(); k++) {
        const SampleFile &f = files[k];
        FILE *opened = nullptr;
        // With warnings off nothing is asked: an existing file is overwritten, and the message is
        // the one notice of it.
        if (nowarningsFlag == 1) {
            if (existed[k] == 1)
                PrintMessage("%s   Overwriting file \"%s\"\n", messageIndent, f.name.c_str());
            opened = OpenForWriting(f);
        } else if (existed[k] == 1) {
            opened = AskAndOpen(f, asked == 0);
            asked = 1;
        } else {
            opened = OpenForWriting(f);
        }
        // A slot is filled after its file has opened, so closing all slots here covers exactly the
        // files opened so far.
        if (opened == nullptr) {
            CloseSampleFiles();
            return 1;
        }
        *f.slot = opened;
        *f.slotName = f.name;
    }
    return 0;
}

// Goes through all slots instead of the current tree counts, which may have changed since the
// files were opened.
void CloseSampleFiles() {
    CloseFile(&pFile);
    pFileName.clear();
    for (int k = 0; k < MAX_SAMPLE_TREE_FILES; k++) {
        CloseFile(&tFiles[k]);
        CloseFile(&calFiles[k]);
        tFileNames[k].clear();
        calFileNames[k].clear();
    }
}

// Writes the parameter line first and the trees after it, and stops at the first failure, so the
// parameter file can end up one sample ahead of a tree file.
int WriteSample(int gen) {
    int cold = 0;
    // The slot is looked up anew for each sample; without a chainId array, or with no chain at
    // index 0, slot 0 is used.
    for (int i = 0; chainId != nullptr && i < numRunChains; i++) {
        if (chainId[i] == 0) {
            cold = i;
            break;
        }
    }
    if (PrintStates(gen, cold, pFile) == 1)
        return 1;
    // Calibrated trees are counted apart from all trees: if trees 0 and 2 are calibrated, they go
    // to calFiles 0 and 1. This must follow the same count that OpenSampleFiles used, or a sample
    // meets a slot that is not open.
    int nextCalibrated = 0;
    for (int t = 0; t < treeCount && t < MAX_SAMPLE_TREE_FILES; t++) {
        const ChainTree *tree = GetChainTreeByIndex(t, cold, curState[cold]);
        if (WriteTreeSample(gen, tree, tFiles[t]) == 1)
            return 1;
        if (tree->calibrated == 1 && nextCalibrated < MAX_SAMPLE_TREE_FILES &&
            WriteCalTreeSample(gen, tree, calFiles[nextCalibrated++]) == 1)
            return 1;
    }
    return 0;
}

int PrintStates(int gen, int chain, FILE *file) {
    std::vector<SelectionColumn> selection;
    // The selection columns are collected before any text is made, because the header at
    // generation 1 names them and the sample line ends with their values.
    if (hasOmegaCats == 1 && CollectSelectionColumns(chain, selection) == 1)
        return 1;
    std::string text;
    if (gen == 1) {
        AppendFormat(text, "[ID: %s]\n", mcmcStamp);
        text += HeaderLine(selection);
    }
    AppendFormat(text, "%d\t%1.3lf\t", gen, curLnL != nullptr ? curLnL[chain] : 0.0);
    for (int i = 0; i < paramCount; i++)
        if (params[i].kind == PARAM_BRLENS && params[i].relevantDivCount > 0)
            AppendFormat(text, "%1.3lf\t", SumTreeLength(&params[i], chain));
    for (int i = 0; i < paramCount; i++)
        if (IsCalibratedBrlens(params[i]) == 1)
            AppendFormat(text, "%lf\t", GetChainTree(&params[i], chain, curState[chain])->calRate);
    for (int i = 0; i < paramCount; i++)
        if (params[i].printToFile == 1)
            AppendParamValues(text, params[i], chain);
    for (const SelectionColumn &column : selection)
        AppendFormat(text, "%lf\t", column.probability);
    // Every value brings its own tab, so the line ends in a tab before the newline, just as the
    // header does.
    text += "\n";
    return WriteAndFlush(file, text);
}

int WriteTreeSample(int gen, const ChainTree *tree, FILE *file) {
    return WriteTreeLine(gen, WriteNewickNumbered(tree, mcmcSettings.savebrlens), file);
}

int WriteCalTreeSample(int gen, const ChainTree *tree, FILE *file) {
    return WriteTreeLine(gen, WriteNewickScaled(tree), file);
}

// Tips and interior nodes carry the length of the branch to their ancestor, as ":0.100000" after
// the number or the bracket; without lengths the brackets alone show the tree.
std::string WriteNewickNumbered(const ChainTree *tree, int withLengths) {
    const NodeRec *root = tree->rootNode;
    const NodeRec *top = root->left;
    return NewickFromRoot(
        tree,
        [withLengths](std::string &text, const NodeRec *p) {
            if (withLengths == 1)
                AppendFormat(text, "%d:%lf", p->number + 1, p->brlen);
            else
                AppendFormat(text, "%d", p->number + 1);
        },
        [withLengths](std::string &text, const NodeRec *p) {
            if (withLengths == 1)
                AppendFormat(text, ":%lf", p->brlen);
        },
        [tree, root, top, withLengths](std::string &text) {
            if (tree->rooted == 1)
                return;
            // The branch between the root tip and the top node is stored on the top node, so the
            // root's number goes with top's length.
            if (withLengths == 1)
                AppendFormat(text, ",%d:%lf", root->number + 1, top->brlen);
            else
                AppendFormat(text, ",%d", root->number + 1);
        });
}

// The number after each colon is an age, not a branch length: a depth of 0.1 at a rate of 0.5 is
// written as 0.200000. The rate must not be zero.
std::string WriteNewickScaled(const ChainTree *tree) {
    const double rate = tree->calRate;
    return NewickFromRoot(
        tree, [rate](std::string &text, const NodeRec *p) { AppendFormat(text, "%d:%lf", p->number + 1, p->depth / rate); },
        [rate](std::string &text, const NodeRec *p) { AppendFormat(text, ":%lf", p->depth / rate); },
        [](std::string &) {});
}

double SumTreeLength(const ParamRecord *param, int chain) {
    const int state = curState[chain];
    // A parsimony parameter has no branch lengths to add up, so the lengths of its divisions are
    // summed instead.
    if (param->priorComboId == PRIOR_COMBO_PARSIMONY_BRLENS) {
        double length = 0.0;
        for (int k = 0; k < param->relevantDivCount; k++)
            length += chainModels[param->relevantDivs[k]].parsLength[chain][state];
        return length;
    }
    const ChainTree *tree = GetChainTree(param, chain, state);
    const NodeRec *root = tree->rootNode;
    double length = 0.0;
    for (int i = 0; i < tree->nodeCount; i++) {
        const NodeRec *p = tree->postorder[i];
        // The root has no ancestor and so no branch. In a rooted tree the node below it is left
        // out too, while in an unrooted tree that node's branch leads to the root tip and counts.
        if (p->ancestor == nullptr || (tree->rooted == 1 && p->ancestor == root))
            continue;
        length += p->brlen;
    }
    return length;
}

// Weighs each category's likelihood by its frequency and takes the share of those with omega above
// 1. With frequencies 0.6 and 0.4, likelihoods 0.1 and 0.3 and the second omega alone above 1,
// that is 0.12 / 0.18, about 0.667. The caller must have allocated posSelProbs, and the
// conditional likelihoods at node are read as they stand.
void CalcPosSelProbs(const NodeRec *node, int division, int chain) {
    const ChainModel &m = chainModels[division];
    const int state = curState[chain];
    const int states = m.modelStateCount;
    const int cats = m.omegaCatCount;
    const QrlFlt *pi = ParamSubValuesAt(m.statefreqParam, chain, state);
    const QrlFlt *omega = ParamValuesAt(m.omegaParam, chain, state);
    const QrlFlt *catFreqs = ParamSubValuesAt(m.omegaParam, chain, state);
    const QrlFlt *cl = CondLikesAt(node, division, chain);
    // The dummy patterns at the front are skipped, so this division leaves their entries
    // untouched.
    for (int i = m.dummyPatternCount; i < m.patternCount; i++) {
        double positive = 0.0, all = 0.0;
        for (int k = 0; k < cats; k++) {
            // The likelihoods lie by pattern, then category, then state: with 3 categories and 61
            // states, pattern 2 in category 1 starts at (2 * 3 + 1) * 61 = 427. The cast comes
            // first so that the product is not formed in int.
            const QrlFlt *values = cl + (static_cast<size_t>(i) * cats + k) * states;
            double like = 0.0;
            for (int j = 0; j < states; j++)
                like += pi[j] * values[j];
            all += catFreqs[k] * like;
            // An omega of exactly 1 does not count as positive selection.
            if (omega[k] > 1.0)
                positive += catFreqs[k] * like;
        }
        // A pattern of no likelihood at all has no evidence of selection.
        posSelProbs[m.firstPattern + i] = all > 0.0 ? positive / all : 0.0;
    }
}
