// The parser's state as one record. A caller that feeds the interpreter text
// of its own in the middle of a command (Sumt and Comparetree with a trees
// block) saves it before and puts it back after:
//     ParserState saved = parserState; ... parserState = saved;
// Execute does not: after a file the state is what the file left.
//
// What a command being read keeps between its tokens lives in HalfRead
// records, one per handler file, and BeginCommand clears every one of them
// when the next command word has been looked up, so a command cut short by
// an error leaves nothing behind for the next. A handler that feeds the
// interpreter text of its own (Execute, Sumt) finds every record cleared by
// the commands of that text, its own among them, so it reads what it needs
// from its record before.
#pragma once
#include "interpreter/command_defs.h"
#include "interpreter/tokenizer.h"

struct ParserState {
    const char *scanPos = nullptr;          // read position in the text being interpreted
    char curToken[CUR_TOKEN_SIZE] = {};     // text of the current token
    int expectedTokens = 0;                 // kinds accepted next
    const CommandDef *curCommand = nullptr; // stays set after its ";"
    ParmDef *curParam = nullptr;            // receives the value tokens
    int commentOpen = 0;                    // inside "[" ... "]"
    int foreignBlockOpen = 0;               // a block of another program is skipped
    int dataBlockOpen = 0;
    int ownBlockOpen = 0;                   // a Quorlin block
    int treesBlockOpen = 0;                 // Sumt or Comparetree feeds a trees block
};

// The names the handlers use (scanPos, curToken, expectedTokens in
// tokenizer.h, the others in interpreter.h) are this record's fields.
extern ParserState parserState;

struct HalfReadEntry {
    void *record;
    void (*clear)(void *record);
    HalfReadEntry *next;
};

void RegisterHalfRead(HalfReadEntry *entry);

// A handler's half-read state: a HalfRead<T> is a T (an aggregate whose
// member initializers say the state before a command's first token) that
// BeginCommand sets back to T{}. Define one per file at namespace scope.
template <typename T>
class HalfRead : public T {
  public:
    HalfRead() : T{}, entry_{static_cast<T *>(this), &Clear, nullptr} { RegisterHalfRead(&entry_); }
    HalfRead(const HalfRead &) = delete;
    HalfRead &operator=(const HalfRead &) = delete;
    using T::operator=; // a handler may start its record afresh: r = T{};

  private:
    static void Clear(void *record) { *static_cast<T *>(record) = T{}; }
    HalfReadEntry entry_;
};

// A command word was found: every HalfRead record returns to its start.
void BeginCommand();
