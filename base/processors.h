// How many processors this process may run on.
#pragma once

// The processors in this process's affinity mask, so that a limit set by taskset, a
// container or a scheduler is honoured rather than the machine's own count; at least 1.
unsigned UsableProcessors();
