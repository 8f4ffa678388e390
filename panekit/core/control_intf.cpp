#include "panekit/core/control_intf.h"
