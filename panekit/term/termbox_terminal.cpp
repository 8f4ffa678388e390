#include "panekit/term/termbox_terminal.h"

namespace panekit::term {

// Placeholder until the libtermbox back-end lands.
std::shared_ptr<Terminal> MakeTermboxTerminal() { return nullptr; }

}  // namespace panekit::term
