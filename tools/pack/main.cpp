// orvantis-pack IMAGE PRODUCT OUT: makes an installer package from the installer's image and
// the product (a ZIP archive or a folder). orvantis-pack --list PACKAGE describes one.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "package.h"

namespace {

constexpr const char* USAGE =
    "usage: orvantis-pack IMAGE PRODUCT OUT\n"
    "       orvantis-pack --list PACKAGE\n"
    "PRODUCT is a ZIP archive or a folder; OUT gets IMAGE, the archive and the trailer.\n";

int Fail(const std::string& err) {
    std::cerr << "orvantis-pack: " << err << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
        const std::string err = ListPackage(argv[2], std::cout);
        return err.empty() ? 0 : Fail(err);
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << USAGE;
        return 0;
    }
    if (argc != 4 || argv[1][0] == '-') {
        std::cerr << USAGE;
        return 2;
    }
    TerminalProgress progress(STDERR_FILENO);
    const std::string err = WritePackage(argv[1], argv[2], argv[3], &progress);
    if (!err.empty()) return Fail(err);
    return 0;
}
