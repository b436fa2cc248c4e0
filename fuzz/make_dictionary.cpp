// Prints a fuzzing dictionary: every command and parameter name of the
// tables and every word of their value lists, plus the punctuation of the
// command language.
#include <cstdio>
#include <set>
#include <string>

#include "interpreter/command_table.h"

namespace {

// Splits list at blanks, tabs, newlines, '/', ',' and '|' and drops pieces shorter than two
// characters: "1/10" adds only "10". The closing NUL counts as a separator too, so the last word
// is stored before the return.
void AddWords(std::set<std::string> &words, const char *list) {
    std::string word;
    for (const char *p = list;; p++) {
        const char c = *p;
        if (c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '/' || c == ',' || c == '|') {
            if (word.size() > 1)
                words.insert(word);
            word.clear();
            if (c == '\0')
                return;
        } else {
            word.push_back(c);
        }
    }
}

// Quotes and backslashes get a backslash, and bytes outside printable ASCII become two hex digits,
// so a newline prints as \x0a. Without the casts a byte above 127 could be negative where char is
// signed.
void PrintEntry(const std::string &w) {
    std::printf("\"");
    for (char c : w) {
        if (c == '"' || c == '\\')
            std::printf("\\%c", c);
        else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            std::printf("\\x%02x", static_cast<unsigned char>(c));
        else
            std::printf("%c", c);
    }
    std::printf("\"\n");
}

} // namespace

int main() {
    InitParmTable();
    std::set<std::string> words;
    for (const CommandDef &c : commandTable)
        if (c.name != nullptr)
            words.insert(c.name);
    for (const ParmDef &p : parmTable) {
        // The wildcard's name is left out, but its value list is still split below.
        if (p.name != nullptr && std::string(p.name) != WILDCARD_PARM_NAME)
            words.insert(p.name);
        if (p.values != nullptr)
            AddWords(words, p.values);
    }
    // Inserted directly, because AddWords would drop the one-character marks and split entries at
    // their blanks.
    for (const char *w : {"begin", "end;", "data;", "trees;", "quorlin;", "dimensions", "format", "matrix",
                          "ntax=", "nchar=", "datatype=", "interleave", "translate", "tree", "=", ";", "[", "]",
                          "(", ")", ",", ":", "#NEXUS", "\n", "Gen\tLnL\t", "[ID: ", "charset", "taxset",
                          "begin data;", "begin trees;", "end;\n", "yes\n", "no\n"})
        words.insert(w);
    for (const std::string &w : words)
        PrintEntry(w);
    return 0;
}
