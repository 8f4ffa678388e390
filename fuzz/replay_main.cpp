// Replays the package reader's fuzz target over files and folders of inputs (the seed corpus
// in CTest), without libFuzzer, so that the normal build checks every seed on every change.
// Exits 0 when every input ran without a finding, 77 when they did but writes outside the
// sandbox could not be confined here (that check was not tried); a finding aborts.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/package_fuzz.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> InputFiles(int argc, char** argv) {
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        if (fs::is_directory(argv[k])) {
            std::vector<std::string> inFolder;
            for (const auto& entry : fs::directory_iterator(argv[k])) {
                if (entry.is_regular_file()) inFolder.push_back(entry.path().string());
            }
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.push_back(argv[k]);
        }
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> files = InputFiles(argc, argv);
    if (files.empty()) {
        fprintf(stderr, "no inputs\n");
        return 1;
    }
    const std::string unconfined = PackageFuzzSetUp({});
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        printf("replay %s\n", file.c_str());
        fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    if (!unconfined.empty()) {
        printf("skip: %zu inputs ran without a finding in the sandbox, but writes outside it "
               "were not confined (%s)\n",
               files.size(), unconfined.c_str());
        return 77;
    }
    printf("ok: %zu inputs ran, nothing was written or tried outside the sandbox\n",
           files.size());
    return 0;
}
