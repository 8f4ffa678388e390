#include "installer/window/ui_flags.h"

std::atomic<bool> bl_UiPause{false};
std::atomic<bool> bl_UiRedraw{false};
