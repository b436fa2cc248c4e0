/*
 * Formats each message once into a string, then sends the same bytes to the screen, the log file
 * or a file the caller names. PrintMessage looks at the shared switches echoToScreen and
 * logEnabled at every call.
 */
#include "interpreter/output.h"

#include <cstdarg>
#include <cstring>
#include <string>

int echoToScreen = 1;
int logEnabled = 0;
FILE *logFile = nullptr;
char messageIndent[4] = "";

namespace {

// Formats into a string of whatever length the message needs.
std::string FormatText(const char *format, va_list args) {
    // A va_list can be walked only once, so the measuring pass uses a copy and leaves args for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return std::string();
    // The extra byte takes the terminating null that vsnprintf writes; the resize drops it again.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

} // namespace

int PrintMessage(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);

    if (echoToScreen == 1) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    if (logEnabled == 1) {
        if (logFile != nullptr) {
            std::fwrite(text.data(), 1, text.size(), logFile);
            std::fflush(logFile);
        } else {
            // This notice reaches the screen even with the echo off, and turning logging off keeps
            // it from coming back with every message.
            std::printf("%s   Could not print log output to file\n", messageIndent);
            std::fflush(stdout);
            logEnabled = 0;
        }
    }
    return 0;
}

int PrintToFile(FILE *file, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    return 0;
}

void SetMessageIndent(int inBlock) {
    std::strcpy(messageIndent, inBlock ? "   " : "");
}
