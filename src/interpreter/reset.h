// Defaults of every setting, restored at start-up and at each new data
// block, and the Quit command.
#pragma once

int ResetAllSettings();
int DoQuit();
