// The consensus tree of a Sumt: built from the partitions sorted by count,
// drawn on the screen and written to the ".con" file.
#pragma once

// 0, or 1 after a message.
int BuildConsensusTree();
