#include "interpreter/parser_state.h"

#include "interpreter/interpreter.h"

ParserState parserState;

// Bound at compile time, so no handler can see them unbound whatever the
// order of static initialization.
constinit const char *&scanPos = parserState.scanPos;
constinit char (&curToken)[CUR_TOKEN_SIZE] = parserState.curToken;
constinit int &expectedTokens = parserState.expectedTokens;
constinit const CommandDef *&curCommand = parserState.curCommand;
constinit ParmDef *&curParam = parserState.curParam;
constinit int &commentOpen = parserState.commentOpen;
constinit int &foreignBlockOpen = parserState.foreignBlockOpen;
constinit int &dataBlockOpen = parserState.dataBlockOpen;
constinit int &ownBlockOpen = parserState.ownBlockOpen;
constinit int &treesBlockOpen = parserState.treesBlockOpen;

namespace {

// Constant-initialized, so records registered by the dynamic initializers of
// any file find the list ready.
constinit HalfReadEntry *halfReadRecords = nullptr;

} // namespace

void RegisterHalfRead(HalfReadEntry *entry) {
    entry->next = halfReadRecords;
    halfReadRecords = entry;
}

void BeginCommand() {
    for (HalfReadEntry *entry = halfReadRecords; entry != nullptr; entry = entry->next)
        entry->clear(entry->record);
}
