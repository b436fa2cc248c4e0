/*
 * Turns the last block of numeric lines in a parameter file into a row-major table of doubles and
 * a list of column names. ReadParamFile drives it: it measures the longest line, allocates the
 * text buffers, then makes three passes over the open file, each restarted by StartLineReader. The
 * first finds the last header, the second counts rows and columns so that the table can be
 * allocated, and the third stores the values. The passes share lineBuffer and the SampleBlock that
 * the first one fills. What was allocated or opened stays so until LeaveParamFileCommand releases
 * it.
 */
#include "summary/param_file.h"

#include <cstring>

#include "interpreter/alloc_flags.h"
#include "interpreter/interpreter.h"
#include "interpreter/log.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/number_tokens.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"

double *parameterValues = nullptr;
int numRows = 0;
int numColumns = 0;
char *headerNames = nullptr;
int numHeaderNames = 0;
int numSampleLines = 0;
// Overwritten by each line read in all three passes, so text needed later has to be copied out, as
// FindLastBlock does with the header.
char *lineBuffer = nullptr;
// Points into readerTexts and has the same size as lineBuffer, so a line that fits there fits here
// too. Stays empty when the file has no non-numeric line.
char *headerLine = nullptr;

namespace {

// One block holds lineBuffer, headerLine and headerNames, so their one
// allocation flag stands for one allocation.
char *readerTexts = nullptr;
size_t lineBufferSize = 0;
FILE *paramFile = nullptr;
LineReader paramFileLines;

// Built on each call, since the name shown in allocation messages belongs to the command.
// Allocation and release both go through it and so use the same flag and pointer.
HeapArray ReaderTextsArray(const ParamFileCommand &command) {
    return HeapArray{command.textsName, ALLOC_LINE_BUFFER, sizeof(char), &HeapSlot<char, &readerTexts>::Get,
                     &HeapSlot<char, &readerTexts>::Set};
}

const HeapArray valuesArray = HEAP_ARRAY(parameterValues, ALLOC_PARAMETER_VALUES);

// The kinds of token a sample line is judged by; the characters are those of
// the command tokenizer.
enum SampleToken { SAMPLE_END, SAMPLE_NUMBER, SAMPLE_DASH, SAMPLE_OPEN, SAMPLE_CLOSE, SAMPLE_OTHER };

// Letters count as word characters, so a text such as x1 or 12a stays one token and is judged as a
// whole.
int IsWordChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Reads the token at *pos (before end); *text and *length give a number's
// characters. A character that no token starts (a NUL byte among them) is
// a token of its own: the command tokenizer would stop the line there and
// quietly drop what follows.
SampleToken NextSampleToken(const char **pos, const char *end, const char **text, size_t *length) {
    const char *p = *pos;
    while (p < end && ClassifyBlank(static_cast<unsigned char>(*p)) != 0)
        p++;
    if (p == end) {
        *pos = p;
        return SAMPLE_END;
    }
    int c = static_cast<unsigned char>(*p);
    if (IsWordChar(c)) {
        const char *start = p;
        int onlyNumber = 1;
        while (p < end && IsWordChar(static_cast<unsigned char>(*p))) {
            // Digits and dots in any arrangement pass as a number here; whether they convert is
            // decided only by ParseRealNumber in StoreRow.
            if (!((*p >= '0' && *p <= '9') || *p == '.'))
                onlyNumber = 0;
            p++;
        }
        *pos = p;
        *text = start;
        *length = static_cast<size_t>(p - start);
        return onlyNumber ? SAMPLE_NUMBER : SAMPLE_OTHER;
    }
    *pos = p + 1;
    // A dash is a token apart from its number: "3-4" gives a number, a dash and a number, which
    // StoreRow stores as 3 and -4.
    switch (c) {
    case '-': return SAMPLE_DASH;
    case '[': return SAMPLE_OPEN;
    case ']': return SAMPLE_CLOSE;
    default: return SAMPLE_OTHER;
    }
}

// The first pass's view of a line: comments are skipped, a "]" closing one
// counts as any other token. Returns 1 when the line is not numeric.
int ClassifyLine(const char *line, size_t length, int *commentOpen, int *values) {
    // The caller carries *commentOpen from line to line, so a comment may span lines. In "[ID 7]"
    // the bracket opens the comment, ID and 7 are skipped, and the closing bracket makes the line
    // non-numeric. It then counts as the header until a later non-numeric line replaces it.
    const char *pos = line;
    const char *end = line + length;
    const char *text = nullptr;
    size_t textLength = 0;
    int nonNumeric = 0;
    *values = 0;
    for (;;) {
        SampleToken token = NextSampleToken(&pos, end, &text, &textLength);
        if (token == SAMPLE_END)
            return nonNumeric;
        if (*commentOpen) {
            if (token == SAMPLE_CLOSE) {
                *commentOpen = 0;
                // A line that closes a comment thus starts a new block. Together with the refusal
                // of an unclosed comment this leaves no bracket past the last header, so the later
                // passes need not track comments.
                nonNumeric = 1;
            }
            continue;
        }
        switch (token) {
        case SAMPLE_OPEN: *commentOpen = 1; break;
        case SAMPLE_NUMBER: (*values)++; break;
        // A dash neither counts as a value nor makes the line non-numeric, so a line of dashes
        // alone is treated like a blank one.
        case SAMPLE_DASH: break;
        // Covers words, stray characters and a closing bracket with no comment open. The scan goes
        // on after them, because a comment may still open later in the line.
        default: nonNumeric = 1; break;
        }
    }
}

// The later passes' view of a line past the header: numbers and "-" only.
// Returns 1 when the line holds anything else.
int CountLineValues(const char *line, size_t length, int *values) {
    const char *pos = line;
    const char *end = line + length;
    const char *text = nullptr;
    size_t textLength = 0;
    *values = 0;
    for (;;) {
        SampleToken token = NextSampleToken(&pos, end, &text, &textLength);
        if (token == SAMPLE_END)
            return 0;
        // The count is complete only when the result is 0; any other token ends the scan at once.
        if (token == SAMPLE_NUMBER)
            (*values)++;
        else if (token != SAMPLE_DASH)
            return 1;
    }
}

// Reads the next line into lineBuffer: 1 read, 0 no line left, -1 after a
// message.
int NextLine(LineReader *reader, const char *fileName, size_t *length) {
    return ReadReportedLine(reader, lineBuffer, lineBufferSize, fileName, length);
}

// Reads past the header line. 0, or 1 after a message.
int SkipToBlock(LineReader *reader, const char *fileName, const SampleBlock &block) {
    size_t length = 0;
    while (reader->lineNumber < block.headerLineNumber) {
        int read = NextLine(reader, fileName, &length);
        if (read < 0)
            return 1;
        if (read == 0) {
            PrintMessage("%s   File \"%s\" changed while it was being read (line %d)\n", messageIndent, fileName,
                         reader->lineNumber + 1);
            return 1;
        }
    }
    return 0;
}

void ReportNonDigit(int lineNumber) {
    PrintMessage("%s   Found a line with non-digit characters (line %d)\n", messageIndent, lineNumber);
}

void ReportChanged(const char *fileName, int lineNumber) {
    PrintMessage("%s   File \"%s\" changed while it was being read (line %d)\n", messageIndent, fileName,
                 lineNumber);
}

// Stores the values of the line in lineBuffer into row; a "-" before a
// number, with only blanks between, negates it. Returns 0, or 1 after a
// message.
int StoreRow(const char *fileName, size_t length, int lineNumber, double *row) {
    const char *pos = lineBuffer;
    const char *end = lineBuffer + length;
    const char *text = nullptr;
    size_t textLength = 0;
    // Survives blanks between a dash and its number and is cleared after each stored value. Two
    // dashes in a row negate once, and a dash with no number after it changes nothing.
    int negate = 0;
    int stored = 0;
    for (;;) {
        SampleToken token = NextSampleToken(&pos, end, &text, &textLength);
        if (token == SAMPLE_END)
            break;
        if (token == SAMPLE_DASH) {
            negate = 1;
            continue;
        }
        if (token != SAMPLE_NUMBER) {
            ReportNonDigit(lineNumber);
            return 1;
        }
        // Checked before the store, so a line that gained values since the shape check does not
        // write into the next row or past the table.
        if (stored == numColumns) {
            ReportChanged(fileName, lineNumber);
            return 1;
        }
        // The token ends at a character that is not part of it, so it can be
        // closed in place for the shared conversion.
        char *tokenEnd = lineBuffer + (text - lineBuffer) + textLength;
        // At the end of the line this is the closing NUL; elsewhere it is a blank or the start of
        // the next token, so it must be put back before the scan goes on.
        char saved = *tokenEnd;
        *tokenEnd = '\0';
        double value = 0.0;
        int bad = ParseRealNumber(text, &value);
        // The message comes before the character is put back, since text ends with the number only
        // while the NUL is in place.
        if (bad)
            PrintMessage("%s   Found a number that cannot be read, \"%s\" (line %d)\n", messageIndent, text,
                         lineNumber);
        *tokenEnd = saved;
        if (bad)
            return 1;
        row[stored++] = negate ? -value : value;
        negate = 0;
    }
    if (stored != numColumns) {
        ReportChanged(fileName, lineNumber);
        return 1;
    }
    return 0;
}

// The columns in the message count from 1: with 3 names and 5 columns it speaks of columns 4 to 5,
// with 4 names of column 5 alone. Names beyond the last column are not reported.
void ReportUnnamedColumns() {
    if (numHeaderNames >= numColumns)
        return;
    if (numHeaderNames + 1 == numColumns)
        PrintMessage("%s   Column %d has no name in the header line and is left out\n", messageIndent,
                     numColumns);
    else
        PrintMessage("%s   Columns %d to %d have no names in the header line and are left out\n", messageIndent,
                     numHeaderNames + 1, numColumns);
}

} // namespace

int RequireMatrix(const ParamFileCommand &command) {
    return RefuseWithoutMatrix("%s   A matrix must be specified before %s can be used\n", command.word);
}

int AllocateReaderTexts(const ParamFileCommand &command, int longestLine) {
    if (allocFlags[ALLOC_LINE_BUFFER] == 1) {
        PrintMessage("%s   %s string is already allocated\n", messageIndent, command.name);
        return 1;
    }
    size_t longest = static_cast<size_t>(longestLine);
    // For a longestLine of 100, lineBuffer and headerLine take 110 bytes each and headerNames
    // takes 150, so the block has 370. This size is also the limit given to the line reader.
    lineBufferSize = longest + 10;
    size_t namesSize = longest + 50;
    if (AllocHeapArray(ReaderTextsArray(command), 2 * lineBufferSize + namesSize, "the parameter-file reader") == 1)
        return 1;
    // All three pointers are views into one allocation, so none of them may be freed by itself.
    lineBuffer = readerTexts;
    headerLine = readerTexts + lineBufferSize;
    headerNames = headerLine + lineBufferSize;
    // The first AddNameToList call thus gets a list of blanks with a NUL in its last byte.
    std::memset(headerNames, ' ', namesSize - 1);
    headerNames[namesSize - 1] = '\0';
    return 0;
}

int FindLastBlock(LineReader *reader, const char *fileName, int burnin, SampleBlock *block) {
    block->headerLineNumber = 0;
    block->sampleLines = 0;
    block->firstUsedLine = 0;
    block->commentOpen = 0;
    headerLine[0] = '\0';
    // A negative burn-in counts as none, in step with NextSampleLine, whose comparison skips
    // nothing for it either.
    int skip = burnin > 0 ? burnin : 0;
    int anyLine = 0;
    for (;;) {
        size_t length = 0;
        int read = NextLine(reader, fileName, &length);
        if (read < 0)
            return 1;
        if (read == 0)
            break;
        anyLine = 1;
        int values = 0;
        if (ClassifyLine(lineBuffer, length, &block->commentOpen, &values) == 1) {
            block->headerLineNumber = reader->lineNumber;
            block->sampleLines = 0;
            block->firstUsedLine = 0;
            std::memcpy(headerLine, lineBuffer, length + 1);
        } else if (values > 0) {
            block->sampleLines++;
            if (block->sampleLines == skip + 1)
                block->firstUsedLine = reader->lineNumber;
        }
    }
    if (block->firstUsedLine == 0)
        block->firstUsedLine = reader->lineNumber + 1;
    if (anyLine == 0) {
        PrintMessage("%s   No parameters were found in file %s\n", messageIndent, fileName);
        return 1;
    }
    if (block->commentOpen) {
        PrintMessage("%s   Unterminated comment in file %s\n", messageIndent, fileName);
        return 1;
    }
    if (block->sampleLines < 1) {
        PrintMessage("%s   No parameters were found in file %s\n", messageIndent, fileName);
        return 1;
    }
    // A burn-in equal to the number of sample lines passes here; ReadParamFile refuses it later,
    // when the shape check has counted no rows.
    if (block->sampleLines < burnin) {
        PrintMessage("%s   No parameters are sampled as the burnin exceeds the number of lines in last block\n",
                     messageIndent);
        PrintMessage("%s   Try setting burnin to a number less than %d\n", messageIndent, block->sampleLines);
        return 1;
    }
    return 0;
}

// The next line of the block that holds values and lies past the burn-in:
// 1 with its length and value count, 0 at the end of the block, -1 after a
// failure (reported). Both later passes count the burn-in the same way.
int NextSampleLine(LineReader *reader, const char *fileName, int burnin, int *skipped, size_t *length,
                   int *values) {
    // The caller owns *skipped and must start it at 0 for each pass, so that the burn-in is used
    // up once over many calls.
    for (;;) {
        int read = NextLine(reader, fileName, length);
        if (read <= 0)
            return read;
        if (CountLineValues(lineBuffer, *length, values) == 1) {
            ReportNonDigit(reader->lineNumber);
            return -1;
        }
        if (*values == 0)
            continue;
        if (*skipped < burnin) {
            (*skipped)++;
            continue;
        }
        return 1;
    }
}

int CheckBlockShape(LineReader *reader, const char *fileName, const SampleBlock &block, int burnin, int *rows,
                    int *columns) {
    *rows = 0;
    *columns = 0;
    if (SkipToBlock(reader, fileName, block) == 1)
        return 1;
    int skipped = 0;
    for (;;) {
        size_t length = 0;
        int values = 0;
        int read = NextSampleLine(reader, fileName, burnin, &skipped, &length, &values);
        if (read < 0)
            return 1;
        if (read == 0)
            return 0;
        // The first row sets the width. It is at least 1, because NextSampleLine passes over lines
        // without values.
        if (*rows == 0) {
            *columns = values;
        } else if (values != *columns) {
            PrintMessage("%s   Number of lines is not even (%d in first line and %d in %d line)\n", messageIndent,
                         *columns, values, reader->lineNumber);
            return 1;
        }
        (*rows)++;
    }
}

int AllocateParameterValues(const ParamFileCommand &command, int rows, int columns) {
    if (allocFlags[ALLOC_PARAMETER_VALUES] == 1) {
        PrintMessage("%s   %s string is already allocated\n", messageIndent, command.name);
        return 1;
    }
    // Multiplied as size_t, since the product can exceed an int: 100000 rows of 50000 columns make
    // 5000000000 values.
    size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    if (AllocHeapArray(valuesArray, count, "the parameter-file reader") == 1)
        return 1;
    // Set only now, so a failed allocation leaves both at the 0 that ReadParamFile gave them.
    numRows = rows;
    numColumns = columns;
    return 0;
}

int LoadBlockValues(LineReader *reader, const char *fileName, const SampleBlock &block, int burnin) {
    if (SkipToBlock(reader, fileName, block) == 1)
        return 1;
    int skipped = 0;
    int row = 0;
    for (;;) {
        size_t length = 0;
        int values = 0;
        int read = NextSampleLine(reader, fileName, burnin, &skipped, &length, &values);
        if (read < 0)
            return 1;
        if (read == 0)
            break;
        // Tested before target is formed, so a file that gained rows since the shape check is
        // refused and not stored past the table.
        if (row == numRows) {
            ReportChanged(fileName, reader->lineNumber);
            return 1;
        }
        double *target = parameterValues + static_cast<size_t>(row) * static_cast<size_t>(numColumns);
        if (StoreRow(fileName, length, reader->lineNumber, target) == 1)
            return 1;
        row++;
    }
    PrintMessage("%s   Successfully read %d lines from last parameter block\n", messageIndent, row);
    if (row == 0) {
        PrintMessage("%s   No parameters read in\n", messageIndent);
        return 1;
    }
    if (row != numRows) {
        ReportChanged(fileName, reader->lineNumber);
        return 1;
    }
    return 0;
}

// Cuts the line at each blank or tab and adds the pieces to the list. "Gen LnL " with its closing
// blank gives Gen and LnL; further blanks in a row make empty pieces, which are passed over.
int SplitHeaderNames(const char *line, int *count) {
    *count = 0;
    const char *start = line;
    for (const char *p = line;; p++) {
        if (*p != ' ' && *p != '\t') {
            // A name still open at the end of the line is not closed by a
            // blank or tab and so is not a name.
            if (*p == '\0')
                return 0;
            continue;
        }
        size_t length = static_cast<size_t>(p - start);
        if (length > 0) {
            char name[NAME_COPY_SIZE];
            int index = 0;
            if (length > static_cast<size_t>(MAX_LIST_NAME_LENGTH)) {
                PrintMessage("%s   Header name %d is too long: at most %d characters are allowed\n", messageIndent,
                             *count + 1, MAX_LIST_NAME_LENGTH);
            } else if (std::memchr(start, '|', length) != nullptr) {
                PrintMessage("%s   Header name %d holds a \"|\", which a name cannot hold\n", messageIndent,
                             *count + 1);
            } else {
                std::memcpy(name, start, length);
                name[length] = '\0';
                if (AddNameToList(name, headerNames, &index) == 0) {
                    *count = index;
                    start = p + 1;
                    continue;
                }
            }
            PrintMessage("%s   Error adding header to list of headers \n", messageIndent);
            return 1;
        }
        start = p + 1;
    }
}

int GetColumnName(int column, char *name) {
    // Tested against the names and not the columns, so a column past the header's last name stops
    // here. CopyNthName counts names from 1, hence column + 1 below.
    if (column < 0 || column >= numHeaderNames)
        return 2;
    if (CopyNthName(headerNames, name, column + 1) == 1) {
        PrintMessage("%s   Error getting header names \n", messageIndent);
        return 1;
    }
    return 0;
}

int ReadParamFile(const ParamFileCommand &command, const char *fileName, int burnin) {
    // Cleared before anything can fail, so an early return leaves no counts of a previous file.
    numRows = numColumns = numHeaderNames = numSampleLines = 0;
    if (RequireMatrix(command) == 1)
        return 1;
    PrintMessage(command.opening, messageIndent, fileName);
    paramFile = OpenReadBinary(fileName);
    if (paramFile == nullptr)
        return 1;
    // The line reader ends a line at a CR, an LF or a CR LF alike, so every
    // convention is read, also a file without any line end.
    switch (DetectLineEnding(paramFile)) {
    case 0: PrintMessage("%s   UNIX line termination\n", messageIndent); break;
    case 1: PrintMessage("%s   Macintosh line termination\n", messageIndent); break;
    case 2: PrintMessage("%s   DOS line termination\n", messageIndent); break;
    default: PrintMessage("%s   Unknown line termination\n", messageIndent); break;
    }
    int longest = MaxLineLength(paramFile);
    PrintMessage("%s   Longest line length = %d\n", messageIndent, longest);
    if (AllocateReaderTexts(command, longest) == 1)
        return 1;

    SampleBlock block;
    StartLineReader(&paramFileLines, paramFile);
    if (FindLastBlock(&paramFileLines, fileName, burnin, &block) == 1)
        return 1;
    numSampleLines = block.sampleLines;
    PrintMessage("%s   Found %d parameter lines in file \"%s\"\n", messageIndent, block.sampleLines, fileName);
    if (burnin < 1)
        PrintMessage("%s   All %d lines will be summarized (starting at line %d)\n", messageIndent,
                     block.sampleLines, block.firstUsedLine);
    else
        PrintMessage("%s   Of the %d lines, %d of them will be summarized (starting at line %d)\n", messageIndent,
                     block.sampleLines, block.sampleLines - burnin, block.firstUsedLine);
    PrintMessage("%s   (Only the last set of lines will be read, in case multiple\n", messageIndent);
    PrintMessage("%s   parameter blocks are present in the same file.)\n", messageIndent);

    int rows = 0;
    int columns = 0;
    StartLineReader(&paramFileLines, paramFile);
    if (CheckBlockShape(&paramFileLines, fileName, block, burnin, &rows, &columns) == 1)
        return 1;
    PrintMessage("%s   %d rows and %d columns in each row\n", messageIndent, rows, columns);
    if (rows == 0 || columns == 0) {
        PrintMessage("%s   The number of rows or columns is equal to zero\n", messageIndent);
        return 1;
    }
    if (AllocateParameterValues(command, rows, columns) == 1)
        return 1;

    StartLineReader(&paramFileLines, paramFile);
    if (LoadBlockValues(&paramFileLines, fileName, block, burnin) == 1)
        return 1;
    // headerLine still holds the last header, because the later passes write only to lineBuffer.
    if (SplitHeaderNames(headerLine, &numHeaderNames) == 1)
        return 1;
    ReportUnnamedColumns();
    return 0;
}

int LeaveParamFileCommand(const ParamFileCommand &command, int status) {
    expectedTokens = TokenBit(TOK_COMMAND);
    const HeapArray arrays[] = {ReaderTextsArray(command), valuesArray};
    FreeHeapArrays(arrays);
    // These point into the block that readerTexts owned, so they are cleared together with it.
    lineBuffer = headerLine = headerNames = nullptr;
    lineBufferSize = 0;
    numRows = numColumns = numHeaderNames = numSampleLines = 0;
    if (paramFile != nullptr) {
        std::fclose(paramFile);
        paramFile = nullptr;
    }
    if (status != 1)
        return status;
    SetMessageIndent(0);
    int count = 0;
    if (LookUpCommand(command.name, &count) != 0)
        PrintMessage("%s   Could not find %s\n", messageIndent, command.word);
    return 1;
}
