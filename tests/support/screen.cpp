#include "support/screen.h"

namespace testsupport {

TestScreen::TestScreen(int width, int height)
    : term(std::make_shared<panekit::term::MemoryTerminal>(width, height)) {}
Picture TestScreen::Rows() const { return term->Rows(); }
Picture TestScreen::FgRows() const { return term->FgRows(); }
Picture TestScreen::BgRows() const { return term->BgRows(); }
Picture TestScreen::Region(int, int, int, int) const { return {}; }
Picture TestScreen::FgRegion(int, int, int, int) const { return {}; }
Picture TestScreen::BgRegion(int, int, int, int) const { return {}; }
Picture CropRows(const Picture& rows, int, int, int, int) { return rows; }
::testing::AssertionResult SameRows(const Picture& actual, const Picture& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure();
}
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds) {
    return condition();
}

}  // namespace testsupport
