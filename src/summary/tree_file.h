// The tree-file reader of Sumt and Comparetree: a scan finds the last trees
// block of a file and counts its trees, then the block's lines go one by
// one to the interpreter, where only the block's own commands, Translate
// and Tree, can run.
#pragma once

// What the reader takes from the command that runs it.
struct TreeFileCommand {
    const char *name;       // "Sumt": its string messages
    const char *word;       // "sumt": "string for reading sumt file"
    const char *fileSuffix; // "" or " for file 1", before the line ends of the opening messages
    int allocTables;        // 1: the reader allocates the partition tables (AllocBits)
};

// The last trees block of a file as the scan finds it; lines are 0-based.
struct TreesBlockScan {
    int firstLine;     // the line of "begin trees"
    int lastLine;      // the line of its "end"
    int blocks;        // complete trees blocks
    int treesInLast;   // "tree" commands of the last complete block
    int blockOpen;     // a block was still open at the end of the file
    int commentOpen;   // a comment was still open at the end of the file
    int formatErrors;  // an "end" or a "tree" outside a trees block
    int lines;         // lines of the file
};

// Reads the file: the scan, then every line strictly between the block's
// first and last line through the interpreter, with the per-tree work of
// the Tree command. 0, or 1 after a message. Whatever it returns, the
// command ends with LeaveTreeFile.
int ReadTreeFile(const TreeFileCommand &command, const char *fileName, int burnin);

// The pieces of ReadTreeFile, for a command that measures several files
// before it reads them: the file's line ends and longest line reported
// (the file is opened and closed again), the line buffer for that longest
// line, and the reading itself. Each 0, or 1 after a message.
int MeasureTreeFile(const TreeFileCommand &command, const char *fileName, int *longest);
int AllocateTreeLineBuffer(const TreeFileCommand &command, int longest);
int ReadMeasuredTreeFile(const TreeFileCommand &command, const char *fileName, int burnin);

// Frees the line buffer, closes the file and clears treesBlockOpen.
void LeaveTreeFile();
