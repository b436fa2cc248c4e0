/*
 * Keeps asking until a console line reads as yes or no, after cutting the line end and folding
 * case.
 */
#include "interpreter/yes_no_question.h"

#include <string>

#include "interpreter/console.h"
#include "interpreter/input_chars.h"
#include "interpreter/output.h"

int ReadYesNoAnswer(const char *retry, size_t maxChars) {
    for (;;) {
        std::string answer;
        ConsoleRead read = ReadConsoleLine(answer, maxChars);
        if (read == CONSOLE_END)
            return 0;
        if (read == CONSOLE_LINE) {
            // The newline goes first because a CR sits in front of it: "Yes\r\n" shrinks to "Yes"
            // and is then lowered to "yes".
            if (!answer.empty() && answer.back() == '\n')
                answer.pop_back();
            if (!answer.empty() && answer.back() == '\r')
                answer.pop_back();
            for (char &c : answer)
                c = static_cast<char>(ToLowerChar(static_cast<unsigned char>(c)));
            if (answer == "y" || answer == "ye" || answer == "yes")
                return 1;
            if (answer == "n" || answer == "no")
                return 0;
        }
        // Also reached when the read gave neither a line nor the end of input; what it stored is
        // then not compared.
        PrintMessage(retry, messageIndent);
    }
}
