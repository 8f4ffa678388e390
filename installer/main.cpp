/*
 * Leaves everything to StartInstaller; the exit status is 0 when it returns.
 */
#include "installer/startup.h"

int main() { StartInstaller(); }
