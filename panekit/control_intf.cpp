#include "panekit/control_intf.h"
