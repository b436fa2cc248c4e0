/*
 * Keeps the state of the trees block being read: its counters, its translation table and indexes
 * of names that ignore case. StartTreesBlock empties the table, DoTranslateParm fills it token by
 * token and DoTranslate closes it; FindTranslation then turns a key into a taxon name, and
 * FindMatrixTaxon a name into a matrix position. The matrix index is built separately by
 * IndexMatrixTaxa and outlives the block, until ClearTaxonIndex. While an entry is being read,
 * numTranslates is its 0-based index.
 */
#include "summary/trees_block.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "interpreter/input_chars.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "interpreter/tokenizer.h"
#include "summary/summary_settings.h"

int translateSeen = 0;
int numTranslates = 0;
int translateNameNext = 0;
int numTreesRead = 0;
int numSumtSamples = 0;
int numTreesInLastBlock = 0;
int numStarsPrinted = 0;
int comparingFiles = 0;
int fileNum = 0;
int numTreesReadInFile[2] = {0, 0};
int numSamplesInFile[2] = {0, 0};

namespace {

// Name lists are searched from the start for every name, which made each
// tree cost the square of its taxa; these indexes give the same answers
// as FindNameInList (whole names, any case, the first entry that matches).
std::unordered_map<std::string, int> matrixTaxonIndex;
std::unordered_map<std::string, int> translateKeyIndex;
// Consulted only to refuse a taxon name that occurs twice in the table; lookups go through the
// keys.
std::unordered_map<std::string, int> translateNameIndex;
std::vector<std::string> translateNames; // taxon name of each entry
std::vector<std::string> matrixTaxonNames;

// Every taxon of every tree is looked up, so the folded name reuses one buffer.
const std::string &FoldCase(const char *name) {
    // The returned reference holds only until the next call, so a caller that keeps the key must
    // copy it.
    static std::string folded;
    folded.assign(name);
    for (char &c : folded)
        c = static_cast<char>(ToLowerChar(static_cast<unsigned char>(c)));
    return folded;
}

int TranslateFail(const char *format, const char *text = nullptr) {
    if (text == nullptr)
        PrintMessage(format, messageIndent);
    else
        PrintMessage(format, messageIndent, text);
    return 1;
}

// Adds token to list (transFrom or transTo) and to its index.
int AddTranslateEntry(const char *token, char *list, std::unordered_map<std::string, int> *index) {
    std::string key = FoldCase(token);  // a copy: the index keeps it
    if (index->count(key) != 0) {
        PrintMessage("%s   Already found name (%s) in list\n", messageIndent, token);
        return 1;
    }
    int count = 0;
    // The name list and the index must agree on positions: for the third entry numTranslates is 2,
    // the list must now count 3 names, and the index stores 2.
    if (AddNameToList(token, list, &count) == 1 || count != numTranslates + 1) {
        PrintMessage("%s   Problem adding taxon %s to list\n", messageIndent, token);
        return 1;
    }
    index->emplace(key, numTranslates);
    // The name is kept as spelt, not folded, and its place in the vector equals the entry number,
    // which FindTranslation relies on.
    if (list == transTo)
        translateNames.emplace_back(token);
    return 0;
}

} // namespace

int TreesBlockBurnin() { return comparingFiles == 1 ? comparetreeSettings.burnin : sumtSettings.burnin; }

void StartTreesBlock() {
    translateSeen = 0;
    translateNameNext = 0;
    numTranslates = 0;
    ClearNameList(transFrom, TAXON_NAME_SPACE * ntax);
    ClearNameList(transTo, TAXON_NAME_SPACE * ntax);
    translateKeyIndex.clear();
    translateNameIndex.clear();
    translateNames.clear();
}

int IndexMatrixTaxa() {
    matrixTaxonIndex.clear();
    matrixTaxonNames.clear();
    char name[NAME_COPY_SIZE];
    for (int t = 0; t < ntax; t++) {
        if (CopyNthName(taxaNames, name, t + 1) == 1) {
            PrintMessage("%s   Error getting taxon names \n", messageIndent);
            return 1;
        }
        // emplace leaves an existing key alone, so of two names that differ only in case the first
        // taxon is found. The vector below takes both, which keeps its positions equal to t.
        matrixTaxonIndex.emplace(FoldCase(name), t);
        matrixTaxonNames.emplace_back(name);
    }
    return 0;
}

void ClearTaxonIndex() {
    matrixTaxonIndex.clear();
    matrixTaxonNames.clear();
    translateKeyIndex.clear();
    translateNameIndex.clear();
    translateNames.clear();
}

int FindMatrixTaxon(const char *name) {
    auto found = matrixTaxonIndex.find(FoldCase(name));
    return found == matrixTaxonIndex.end() ? -1 : found->second;
}

// There is no range check: index must be a result of FindMatrixTaxon other than -1.
const char *MatrixTaxonName(int index) { return matrixTaxonNames[static_cast<size_t>(index)].c_str(); }

int FindTranslation(const char *key, const char **name) {
    auto found = translateKeyIndex.find(FoldCase(key));
    // A key whose name has not been read yet (a table cut short) has none.
    if (found == translateKeyIndex.end() || found->second >= static_cast<int>(translateNames.size()))
        return -1;
    *name = translateNames[found->second].c_str();
    // The pointer in *name refers to translateNames, so it holds only until another entry is added
    // or the table is cleared. On -1, *name is left untouched.
    return found->second;
}

int DoTranslateParm(const char *, const char *token) {
    if (matrixDefined == 0)
        return TranslateFail("%s   A matrix must be specified before a translate command can be used\n");
    if (treesBlockOpen == 0)
        return TranslateFail("%s   You must be in a trees block to read a translate command\n");
    if (translateSeen == 1)
        return TranslateFail("%s   A translation has already been defined for this tree block\n");
    // The tests are for equality with one bit, so the caller must have narrowed expectedTokens to
    // the kind of this token; the masks set below are for the token after it.
    if (expectedTokens == TokenBit(TOK_NAME) || expectedTokens == TokenBit(TOK_NUMBER)) {
        // With ntax 3, the entries numbered 0 to 2 pass, and a fourth key after the third comma is
        // refused.
        if (numTranslates == ntax)
            return TranslateFail("%s   Too many entries in translation table\n");
        if (translateNameNext == 0) {
            if (AddTranslateEntry(token, transFrom, &translateKeyIndex) == 1)
                return 1;
            translateNameNext = 1;
            expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
        } else {
            if (AddTranslateEntry(token, transTo, &translateNameIndex) == 1)
                return 1;
            translateNameNext = 0;
            expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_SEMICOLON);
        }
        return 0;
    }
    // A comma completes an entry. The last entry has none, so DoTranslate counts it: "1 a, 2 b"
    // reaches 1 at the comma and 2 at the end.
    if (expectedTokens == TokenBit(TOK_COMMA)) {
        numTranslates++;
        expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
        return 0;
    }
    return 1;
}

int DoTranslate() {
    if (treesBlockOpen == 0)
        return TranslateFail("%s   You must be in a trees block to read a translate command\n");
    translateSeen = 1;
    numTranslates++;
    return 0;
}
