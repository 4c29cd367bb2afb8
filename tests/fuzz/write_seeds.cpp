// Writes one seed input per case of the shared table for the given module.
// Usage: write_seeds MODULE OUT_DIR CASES...
#include <cstdio>
#include <string>

#include "fuzz_input.h"

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s MODULE OUT_DIR CASES...\n", argv[0]);
        return 2;
    }
    const std::string module = argv[1];
    int written = 0;
    for (int file = 3; file < argc; ++file) {
        for (const TableCase &entry : readCaseTable(argv[file])) {
            if (entry.module != module)
                continue;
            const std::vector<uint8_t> bytes = encodeFuzzInput(entry.arguments);
            const std::string path = std::string(argv[2]) + "/seed-" + std::to_string(written++);
            FILE *out = std::fopen(path.c_str(), "wb");
            if (out == nullptr)
                return 1;
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    std::printf("%d seeds for %s\n", written, module.c_str());
    return written > 0 ? 0 : 1;
}
