#include "installer/window/startup.h"

int main() { StartInstaller(); }
