#include "panekit/term/memory_terminal.h"

#include <gtest/gtest.h>

#include "support/screen.h"

namespace {

TEST(MemoryTerminal, StartsWithTheGivenSize) {
    panekit::term::MemoryTerminal term(4, 2);
    EXPECT_EQ(term.Size(), std::make_pair(4, 2));
}

}  // namespace
