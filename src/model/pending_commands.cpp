#include "model/pending_commands.h"
