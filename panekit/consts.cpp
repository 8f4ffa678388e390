#include "panekit/consts.h"

// The vocabulary is all constants; this unit only makes sure the header stands alone.
