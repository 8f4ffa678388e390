// The real terminal back-end, on libtermbox.
#pragma once

#include <memory>

#include "panekit/term/terminal.h"

namespace panekit::term {

std::shared_ptr<Terminal> MakeTermboxTerminal();

}  // namespace panekit::term
