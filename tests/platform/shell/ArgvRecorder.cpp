// Started by the shell tests: writes the arguments it got after the first
// (the output file) to that file, each ended by a NUL byte. The file appears
// whole, by a rename, so a test never reads half of it.

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".part";
    FILE* file = std::fopen(tmp.c_str(), "wb");
    if (!file) {
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::fwrite(argv[i], 1, std::strlen(argv[i]), file);
        std::fputc('\0', file);
    }
    if (std::fclose(file) != 0) {
        return 1;
    }
    return std::rename(tmp.c_str(), out.c_str()) == 0 ? 0 : 1;
}
