/*
 * Turns the last trees block of a file into Translate and Tree commands run by the interpreter, in
 * two passes that share one file handle, one line reader and one line buffer. The first pass uses
 * a small tokenizer of its own to find the block and count its trees, and its result is checked
 * before the second starts. The second feeds the block's lines, with the command table narrowed
 * and the parser's state set aside until it ends. The buffer must be allocated before either pass,
 * and LeaveTreeFile must end the work, also after a failure.
 */
#include "summary/tree_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/input_chars.h"
#include "interpreter/interpreter.h"
#include "interpreter/log.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_hooks.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "summary/line_reader.h"
#include "summary/partition_tables.h"
#include "summary/sample_tree.h"
#include "summary/trees_block.h"

namespace {

// Both passes read into this one buffer, so a line's text lasts until the next NextTreeLine.
char *treeLineBuffer = nullptr;
size_t treeLineBufferSize = 0;
FILE *treeFile = nullptr;
LineReader treeFileLines;

const HeapArray treeLineBufferArray = HEAP_ARRAY(treeLineBuffer, ALLOC_TREE_LINE_BUFFER);

// The longest word a line may hold: a longer one would not fit the
// parser's token and would be cut in two without a word.
constexpr size_t LONGEST_TREE_WORD = CUR_TOKEN_SIZE - 2;

// Plain ASCII ranges: a byte above 127 ends a word, as a hyphen does, so "rep.1" is one word and
// "a-b" is two. Callers pass the byte as unsigned.
int IsWordChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// The word is a stretch of the line without a terminator, hence the length test first; it also
// keeps "trees" from matching "tree". The word alone is folded, so the keyword must be given in
// lower case.
int IsKeyword(const char *word, size_t length, const char *keyword) {
    if (length != std::strlen(keyword))
        return 0;
    for (size_t i = 0; i < length; i++)
        if (ToLowerChar(static_cast<unsigned char>(word[i])) != keyword[i])
            return 0;
    return 1;
}

// Reads the next line into treeLineBuffer: 1 read, 0 no line left, -1 after
// a message.
int NextTreeLine(const char *fileName, size_t *length) {
    return ReadReportedLine(&treeFileLines, treeLineBuffer, treeLineBufferSize, fileName, length);
}

// SCAN_AFTER_BEGIN lasts until the word "trees" turns up, however many words later. The words of
// another block, its "end" included, therefore pass without a message.
enum ScanState { SCAN_OUTSIDE, SCAN_AFTER_BEGIN, SCAN_IN_TREES };

// The scan's own tokenizer over one line: only words and brackets matter,
// so the parser's token and cursor stay untouched.
void ScanLine(const char *line, size_t length, int lineIndex, ScanState *state, int *treesInBlock,
              TreesBlockScan *scan) {
    size_t i = 0;
    while (i < length) {
        int c = static_cast<unsigned char>(line[i]);
        // Brackets set a flag and not a depth, so the first ']' closes the comment. The flag lives
        // in the scan result, which lets a comment run over several lines.
        if (!IsWordChar(c)) {
            if (c == '[')
                scan->commentOpen = 1;
            else if (c == ']')
                scan->commentOpen = 0;
            i++;
            continue;
        }
        size_t start = i;
        while (i < length && IsWordChar(static_cast<unsigned char>(line[i])))
            i++;
        // The word is stepped over before this test, so that words inside a comment still move the
        // index on.
        if (scan->commentOpen == 1)
            continue;
        const char *word = line + start;
        size_t n = i - start;
        if (*state == SCAN_AFTER_BEGIN) {
            if (IsKeyword(word, n, "trees")) {
                *state = SCAN_IN_TREES;
                scan->blockOpen = 1;
                // Each new trees block overwrites the first line and restarts the count, which
                // leaves the values of the last block when the file ends.
                scan->firstLine = lineIndex;
                *treesInBlock = 0;
            }
        } else if (IsKeyword(word, n, "begin")) {
            *state = SCAN_AFTER_BEGIN;
        } else if (IsKeyword(word, n, "end")) {
            if (*state == SCAN_IN_TREES) {
                *state = SCAN_OUTSIDE;
                // The count reaches treesInLast here, at the "end", so a block cut off by the end
                // of the file leaves the result of the complete block before it.
                scan->blockOpen = 0;
                scan->lastLine = lineIndex;
                scan->blocks++;
                scan->treesInLast = *treesInBlock;
            } else {
                // A stray word does not stop the scan: each one is reported, and CheckScan turns
                // the flag into a failure.
                PrintMessage("%s   Found inappropriate \"End\" statement in file\n", messageIndent);
                scan->formatErrors = 1;
            }
        } else if (IsKeyword(word, n, "tree")) {
            if (*state == SCAN_IN_TREES) {
                (*treesInBlock)++;
            } else {
                PrintMessage("%s   Found a \"Tree\" statement that is not in a tree block\n", messageIndent);
                scan->formatErrors = 1;
            }
        }
    }
}

// State and count are kept here across the lines, because a block spans many of them. Both line
// numbers start at -1, which CheckScan meets again when the file has no trees block.
int ScanTreeFile(const char *fileName, TreesBlockScan *scan) {
    *scan = TreesBlockScan{-1, -1, 0, 0, 0, 0, 0, 0};
    ScanState state = SCAN_OUTSIDE;
    int treesInBlock = 0;
    StartLineReader(&treeFileLines, treeFile);
    for (;;) {
        size_t length = 0;
        int read = NextTreeLine(fileName, &length);
        if (read < 0)
            return 1;
        if (read == 0)
            return 0;
        ScanLine(treeLineBuffer, length, scan->lines, &state, &treesInBlock, scan);
        scan->lines++;
    }
}

// Returns 0 when the block can be read. Faults of form are all reported before the function gives
// up; the tree count and the burnin come afterwards, as they mean little in a malformed file.
int CheckScan(const char *fileName, const TreesBlockScan &scan, int burnin) {
    int failed = 0;
    if (scan.blockOpen == 1) {
        PrintMessage("%s   Unterminated tree block in file %s. You probably need to\n", messageIndent, fileName);
        PrintMessage("%s   add a new line to the end of the file with \"End;\" on it.\n", messageIndent);
        failed = 1;
    }
    if (scan.commentOpen == 1) {
        PrintMessage("%s   Unterminated comment in file %s\n", messageIndent, fileName);
        failed = 1;
    }
    if (scan.formatErrors == 1) {
        PrintMessage("%s   Found formatting errors in file %s\n", messageIndent, fileName);
        failed = 1;
    }
    if (scan.lastLine < scan.firstLine) {
        PrintMessage("%s   Problem reading tree file %s\n", messageIndent, fileName);
        failed = 1;
    }
    if (failed == 1)
        return 1;
    if (scan.treesInLast < 1) {
        PrintMessage("%s   No trees were found in last tree block of file %s\n", messageIndent, fileName);
        return 1;
    }
    if (scan.treesInLast < burnin) {
        PrintMessage("%s   No trees are sampled as the burnin exceeds the number of trees in last block\n",
                     messageIndent);
        PrintMessage("%s   Try setting burnin to a number less than %d\n", messageIndent, scan.treesInLast);
        return 1;
    }
    if (scan.blocks == 1) {
        PrintMessage("%s   Found one tree block in file \"%s\" with %d trees in last block\n", messageIndent, fileName,
                     scan.treesInLast);
    } else {
        PrintMessage("%s   Found %d tree blocks in file \"%s\" with %d trees in last block\n", messageIndent,
                     scan.blocks, fileName, scan.treesInLast);
        PrintMessage("%s   Only the %d trees in last tree block will be summarized\n", messageIndent,
                     scan.treesInLast);
    }
    return 0;
}

// 0 when every word of the line fits the parser's token, else 1 after a
// message.
int CheckWordLengths(const char *line, size_t length, int lineNumber, const char *fileName) {
    // Counts word characters in a row and drops to 0 at any other byte. Brackets play no part, so
    // an overlong word inside a comment is refused as well.
    size_t run = 0;
    for (size_t i = 0; i < length; i++) {
        run = IsWordChar(static_cast<unsigned char>(line[i])) ? run + 1 : 0;
        if (run > LONGEST_TREE_WORD) {
            PrintMessage("%s   Line %d of file %s holds a word of more than %d characters\n", messageIndent,
                         lineNumber, fileName, static_cast<int>(LONGEST_TREE_WORD));
            return 1;
        }
    }
    return 0;
}

// While the block's lines are fed, the parser knows no command but the
// block's own, so a "quit", "execute" or "begin" in a tree file fails the
// reading instead of acting; the whole table comes back afterwards.
class TreesBlockCommands {
  public:
    TreesBlockCommands() : saved_(registeredCommands), savedCount_(numRegisteredCommands) {}
    // FeedTreesBlock has several ways out; the destructor puts the table back on each of them.
    ~TreesBlockCommands() { Restore(); }
    // A copy would put the saved table back when it goes, while the first object still relies on
    // its own.
    TreesBlockCommands(const TreesBlockCommands &) = delete;
    TreesBlockCommands &operator=(const TreesBlockCommands &) = delete;

    // Returns 0, or 1 after a message with the table untouched. The two definitions are copied
    // into a member and not a local array, so they last until the destructor has registered the
    // saved table again.
    int Install() {
        // In table order, so a prefix that names both stays ambiguous.
        int found = 0;
        for (int i = 0; i < savedCount_ && found < 2; i++)
            if (std::strcmp(saved_[i].name, "Translate") == 0 || std::strcmp(saved_[i].name, "Tree") == 0)
                own_[found++] = saved_[i];
        if (found != 2) {
            PrintMessage("%s   Could not find the commands of a trees block\n", messageIndent);
            return 1;
        }
        RegisterCommandTables(own_, 2, registeredParms);
        installed_ = 1;
        return 0;
    }
    // Has no effect when Install failed or the table is already back.
    void Restore() {
        if (installed_ == 1)
            RegisterCommandTables(saved_, savedCount_, registeredParms);
        installed_ = 0;
    }

  private:
    const CommandDef *saved_;
    int savedCount_;
    CommandDef own_[2] = {};
    int installed_ = 0;
};

// Gives every line strictly between the block's first and last line to the
// interpreter. 0, or 1 after a message.
int FeedTreesBlock(const char *fileName, const TreesBlockScan &scan) {
    StartLineReader(&treeFileLines, treeFile);
    TreesBlockCommands commands;
    if (commands.Install() == 1)
        return 1;
    for (int index = 0; index < scan.lastLine; index++) {
        size_t length = 0;
        int read = NextTreeLine(fileName, &length);
        if (read < 0)
            return 1;
        // The scan has already seen lastLine, so running out of lines here means that the two
        // passes disagree.
        if (read == 0) {
            PrintMessage("%s   Problem reading tree file %s\n", messageIndent, fileName);
            return 1;
        }
        if (index <= scan.firstLine)
            continue;
        // The whole line is checked before any of it reaches the interpreter, so a refused line
        // has no partial effect.
        if (CheckInputBytes(treeLineBuffer, length) == 1 ||
            CheckWordLengths(treeLineBuffer, length, index + 1, fileName) == 1)
            return 1;
        if (InterpretLine(treeLineBuffer) != 0) {
            if (curCommand == nullptr)
                PrintMessage("%s   Only Translate and Tree commands can be used in a trees block\n", messageIndent);
            return 1;
        }
    }
    // The line with "end" is not fed, so a last tree without its ";" would otherwise go unnoticed.
    // It shows in a parser that does not expect a command now.
    if (expectedTokens != TokenBit(TOK_COMMAND) || commentOpen == 1) {
        PrintMessage("%s   The last command of the trees block in file %s is not finished\n", messageIndent,
                     fileName);
        return 1;
    }
    return 0;
}

// count must be the number of entries of marks equal to 1, since "and" is placed by it. A name
// takes its length plus 2: with names of 10 characters, five come to 60 and the sixth starts a new
// line.
void PrintNameList(const int *marks, int count) {
    PrintMessage("%s      ", messageIndent);
    int printed = 0;
    int width = 0;
    for (int t = 0; t < ntax; t++) {
        if (marks[t] != 1)
            continue;
        const char *name = MatrixTaxonName(t);
        width += static_cast<int>(std::strlen(name)) + 2;
        if (width > 60) {
            PrintMessage("\n%s      ", messageIndent);
            width = 0;
        }
        printed++;
        if (count == 1)
            PrintMessage("%s\n", name);
        else if (printed == count)
            PrintMessage("and %s\n", name);
        else if (count == 2)
            PrintMessage("%s ", name);
        else
            PrintMessage("%s, ", name);
    }
    PrintMessage("\n");
}

// A taxon that is both absent and pruned is counted as absent and appears in that list alone.
void PrintTaxonCensus() {
    int absent = 0;
    int pruned = 0;
    for (int t = 0; t < ntax; t++) {
        if (absentTaxa[t] == 1)
            absent++;
        else if (prunedTaxa[t] == 1)
            pruned++;
    }
    if (absent > 0) {
        if (absent == 1)
            PrintMessage("%s   The following species was absent from trees:\n", messageIndent);
        else
            PrintMessage("%s   The following %d species were absent from trees:\n", messageIndent, absent);
        PrintNameList(absentTaxa, absent);
    }
    if (pruned > 0) {
        // The marks follow the same rule as the count above, so that the two agree in
        // PrintNameList.
        std::vector<int> marks(static_cast<size_t>(ntax), 0);
        for (int t = 0; t < ntax; t++)
            marks[t] = prunedTaxa[t] == 1 && absentTaxa[t] == 0 ? 1 : 0;
        if (pruned == 1)
            PrintMessage("%s   The following species was pruned from trees:\n", messageIndent);
        else
            PrintMessage("%s   The following %d species were pruned from trees:\n", messageIndent, pruned);
        PrintNameList(marks.data(), pruned);
    }
}

} // namespace

// A second call before LeaveTreeFile is refused, as the first buffer would be lost. The 10 bytes
// beyond the longest line leave room for a terminator: 500 gives 510. The flag is set after the
// allocation has succeeded, so a failure leaves nothing marked for freeing.
int AllocateTreeLineBuffer(const TreeFileCommand &command, int longest) {
    if (allocFlags[ALLOC_TREE_LINE_BUFFER] == 1) {
        PrintMessage("%s   %s string is already allocated\n", messageIndent, command.name);
        return 1;
    }
    treeLineBufferSize = static_cast<size_t>(longest) + 10;
    treeLineBuffer = static_cast<char *>(std::calloc(treeLineBufferSize, 1));
    if (treeLineBuffer == nullptr) {
        PrintMessage("%s   Problem allocating string for reading %s file\n", messageIndent, command.word);
        return 1;
    }
    allocFlags[ALLOC_TREE_LINE_BUFFER] = 1;
    return 0;
}


// Works on a handle of its own and leaves treeFile alone, so it can run for several files before
// the first is read.
int MeasureTreeFile(const TreeFileCommand &command, const char *fileName, int *longest) {
    FILE *file = OpenReadBinary(fileName);
    if (file == nullptr)
        return 1;
    // The line reader ends a line at a CR, an LF or a CR LF alike, so every
    // convention is read, also a file without any line end.
    switch (DetectLineEnding(file)) {
    case 0: PrintMessage("%s   UNIX line termination%s\n", messageIndent, command.fileSuffix); break;
    case 1: PrintMessage("%s   Macintosh line termination%s\n", messageIndent, command.fileSuffix); break;
    case 2: PrintMessage("%s   DOS line termination%s\n", messageIndent, command.fileSuffix); break;
    default: PrintMessage("%s   Unknown line termination%s\n", messageIndent, command.fileSuffix); break;
    }
    *longest = MaxLineLength(file);
    PrintMessage("%s   Longest line length = %d%s\n", messageIndent, *longest, command.fileSuffix);
    std::fclose(file);
    return 0;
}

// Sizes the buffer by this one file. A command that reads several files must allocate for the
// longest line of them all, because the same buffer serves each.
int ReadTreeFile(const TreeFileCommand &command, const char *fileName, int burnin) {
    int longest = 0;
    if (MeasureTreeFile(command, fileName, &longest) == 1 || AllocateTreeLineBuffer(command, longest) == 1)
        return 1;
    return ReadMeasuredTreeFile(command, fileName, burnin);
}

// The buffer must exist already and have room for this file's longest line. After a failure the
// file may still be open; LeaveTreeFile closes it.
int ReadMeasuredTreeFile(const TreeFileCommand &command, const char *fileName, int burnin) {
    if (treeFile != nullptr)
        std::fclose(treeFile);
    treeFile = OpenReadBinary(fileName);
    if (treeFile == nullptr)
        return 1;
    TreesBlockScan scan;
    if (ScanTreeFile(fileName, &scan) == 1 || CheckScan(fileName, scan, burnin) == 1)
        return 1;

    // Placed after the checks, so a file refused by them costs no tables.
    if (command.allocTables == 1 && AllocBits(ntax) == 1)
        return 1;
    if (IndexMatrixTaxa() == 1 || PrepareSampleTreeReading() == 1)
        return 1;
    PrintMessage("\n%s   Tree reading status:\n\n", messageIndent);
    PrintMessage("%s   0      10      20      30      40      50      60      70      80      90     100\n",
                 messageIndent);
    PrintMessage("%s   v-------v-------v-------v-------v-------v-------v-------v-------v-------v-------v\n",
                 messageIndent);
    // This star stands at 0 and is not counted in numStarsPrinted; 80 more bring the row to the 81
    // columns of the ruler above.
    PrintMessage("%s   *", messageIndent);

    numStarsPrinted = 0;
    numTreesInLastBlock = scan.treesInLast;
    // When files are compared, the totals run on from file 0 through the later ones, while the
    // counters per file start at 0 for each.
    if (comparingFiles == 0 || fileNum == 0) {
        numTreesRead = 0;
        numSumtSamples = 0;
    }
    if (comparingFiles == 1)
        numTreesReadInFile[fileNum] = numSamplesInFile[fileNum] = 0;
    StartTreesBlock();

    // The block's commands change the parser's state as any line does; the
    // command that reads the file gets its own state back whole.
    ParserState saved = parserState;
    // The block is read as from the start of a command, with no comment and no other block open,
    // whatever the calling command left behind.
    expectedTokens = TokenBit(TOK_COMMAND);
    commentOpen = 0;
    foreignBlockOpen = dataBlockOpen = ownBlockOpen = 0;
    treesBlockOpen = 1;
    // The result is kept until the parser's state is back, so that a failed reading restores it
    // too.
    int failed = FeedTreesBlock(fileName, scan);
    parserState = saved;
    treesBlockOpen = 0;
    if (failed == 1) {
        PrintMessage("\n");
        return 1;
    }

    while (numStarsPrinted < 80) {
        PrintMessage("*");
        numStarsPrinted++;
    }
    PrintMessage("\n\n");
    PrintTaxonCensus();
    PrintMessage("%s   Read %d trees from last tree block (sampling %d of them)\n", messageIndent, numTreesRead,
                 numSumtSamples);
    return 0;
}

// Can follow a failure at whatever stage: the file is closed if one is open, and the null pointer
// keeps it from being closed twice.
void LeaveTreeFile() {
    const HeapArray arrays[] = {treeLineBufferArray};
    FreeHeapArrays(arrays);
    treeLineBufferSize = 0;
    if (treeFile != nullptr) {
        std::fclose(treeFile);
        treeFile = nullptr;
    }
    EndSampleTreeReading();
    ClearTaxonIndex();
    treesBlockOpen = 0;
}
