// Shared behaviour of the handlers of commands that are not built yet.
#pragma once

// Prints "   <Name> is not available yet" for the current command; returns 1.
int ReportNotAvailable();
// Takes any token so that the command reaches its ";"; returns 0.
int AcceptPendingToken();
