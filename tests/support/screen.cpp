/*
 * Puts a memory terminal under the toolkit and turns what was drawn there into rows of text that
 * tests can compare. The constructor hands the terminal to the toolkit and keeps a shared
 * reference, through which the row getters read it afresh on each call. The region getters pass
 * those rows through one cropping function, and the comparison builds its failure text from both
 * pictures.
 */
#include "support/screen.h"

#include <algorithm>
#include <sstream>
#include <thread>

#include "panekit/draw/canvas.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace testsupport {

TestScreen::TestScreen(int width, int height)
    : term(std::make_shared<panekit::term::MemoryTerminal>(width, height)) {
    panekit::term::InstallTerminal(term);
    panekit::initThemeManager();
    std::string error;
    // A failure here is recorded without ending the constructor, so the test body still runs.
    if (!panekit::initCanvas(&error)) ADD_FAILURE() << "initCanvas failed: " << error;
}

Picture TestScreen::Rows() const { return term->Rows(); }
Picture TestScreen::FgRows() const { return term->FgRows(); }
Picture TestScreen::BgRows() const { return term->BgRows(); }

Picture TestScreen::Region(int x, int y, int w, int h) const {
    return CropRows(term->Rows(), x, y, w, h);
}

Picture TestScreen::FgRegion(int x, int y, int w, int h) const {
    return CropRows(term->FgRows(), x, y, w, h);
}

Picture TestScreen::BgRegion(int x, int y, int w, int h) const {
    return CropRows(term->BgRows(), x, y, w, h);
}

Picture CropRows(const Picture& rows, int x, int y, int w, int h) {
    Picture out;
    for (int row = std::max(y, 0); row < y + h && row < static_cast<int>(rows.size()); ++row) {
        const std::u32string cells = panekit::DecodeUtf8(rows[row]);
        // Clamping cuts off what lies outside instead of padding it: on a 10-cell row, x = -2 and
        // w = 5 give cells 0 to 2, while x = 12 gives an empty string that still counts as a row.
        const int first = std::clamp(x, 0, static_cast<int>(cells.size()));
        const int last = std::clamp(x + w, first, static_cast<int>(cells.size()));
        out.push_back(panekit::EncodeUtf8(std::u32string_view(cells).substr(first, last - first)));
    }
    return out;
}

namespace {

void printPicture(std::ostream& out, const char* title, const Picture& rows, const Picture& other) {
    out << title << " (" << rows.size() << " rows):\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows past the other picture's end count as different, which also keeps the index in
        // range.
        const bool differs = i >= other.size() || other[i] != rows[i];
        out << (differs ? "> " : "  ") << "\"" << rows[i] << "\"\n";
    }
}

}  // namespace

::testing::AssertionResult SameRows(const Picture& actual, const Picture& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::ostringstream message;
    message << "the pictures differ (rows marked >)\n";
    printPicture(message, "actual", actual, expected);
    printPicture(message, "expected", expected, actual);
    return ::testing::AssertionFailure() << message.str();
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so it runs at least once even with a zero
    // deadline, and once more after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
