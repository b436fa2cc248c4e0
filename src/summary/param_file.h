// The parameter-file reader of Plot and Sump: the last block of sample
// lines of a ".p" file, less a burn-in, becomes a table of doubles with one
// column per name of the block's header line.
#pragma once
#include "summary/line_reader.h"

// What the reader takes from the command that runs it.
struct ParamFileCommand {
    const char *name;      // "Plot": made current again after a failure
    const char *word;      // "plot": the command's word in the messages
    const char *opening;   // the first message, with the file name
    const char *textsName; // the reader's texts in the allocation message
};

// Set by a successful read; freed by LeaveParamFileCommand.
extern double *parameterValues; // numRows x numColumns, row-major
extern int numRows;
extern int numColumns;
extern char *headerNames;   // the header's column names as a name list
extern int numHeaderNames;  // names in headerNames: column c has one when c < numHeaderNames
extern int numSampleLines;  // sample lines of the last block, burn-in included
extern char *lineBuffer;    // each line read
extern char *headerLine;    // the last header line

// The last block of a file as the first pass finds it.
struct SampleBlock {
    int headerLineNumber; // 1-based; 0 when the file has no header line
    int sampleLines;      // lines holding values after the header
    int firstUsedLine;    // 1-based number of the first line past the burn-in
    int commentOpen;      // a comment was still open at the end of the file
};

// The command's check of a character matrix, also made by its parameter
// handler; 0 with a matrix, else 1 after the message.
int RequireMatrix(const ParamFileCommand &command);

// Loads the file into the arrays above, printing every step; 0 or 1 after a
// message. Whatever it returns, the command ends with LeaveParamFileCommand.
int ReadParamFile(const ParamFileCommand &command, const char *fileName, int burnin);

// ReadParamFile's own steps, in their order. The allocations refuse while
// their flag is set. The three passes each start from the first line of the
// file: FindLastBlock fills block; CheckBlockShape counts the rows and
// columns past the header and the burn-in; LoadBlockValues stores them and
// fails when the file no longer has that shape. The burn-in counts sample
// lines, so a blank line within the block shifts nothing. 0 or 1 after a
// message.
int AllocateReaderTexts(const ParamFileCommand &command, int longestLine);
int FindLastBlock(LineReader *reader, const char *fileName, int burnin, SampleBlock *block);
int CheckBlockShape(LineReader *reader, const char *fileName, const SampleBlock &block, int burnin, int *rows,
                    int *columns);
int AllocateParameterValues(const ParamFileCommand &command, int rows, int columns);
int LoadBlockValues(LineReader *reader, const char *fileName, const SampleBlock &block, int burnin);

// Splits a header line into headerNames; *count becomes the number of names.
int SplitHeaderNames(const char *line, int *count);

// Copies the name of column (0-based) into name (NAME_COPY_SIZE bytes).
// Returns 0, 2 when the column has no name in the header (left out by the
// commands; the reader has said so), or 1 after a message.
int GetColumnName(int column, char *name);

// Frees the reader's arrays, closes its file and expects a command. After a
// failure (status 1) it also empties messageIndent and makes the command
// current again, so that the parser's error line names it. Returns status.
int LeaveParamFileCommand(const ParamFileCommand &command, int status);
