// Started by the shell tests: writes the arguments it got after the first
// (the output file) to that file, each ended by a NUL byte. The file appears
// whole, by a rename, so a test never reads half of it. Given
// "--open-file-limit" as its only argument after the file, it writes its own
// soft open-file limit instead (as text, ended by a NUL byte), to show what
// it was started with.

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>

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
    if (argc == 3 && std::strcmp(argv[2], "--open-file-limit") == 0) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 1;
        }
        const std::string text =
            limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_cur);
        std::fwrite(text.c_str(), 1, text.size() + 1, file);
    } else {
        for (int i = 2; i < argc; ++i) {
            std::fwrite(argv[i], 1, std::strlen(argv[i]), file);
            std::fputc('\0', file);
        }
    }
    if (std::fclose(file) != 0) {
        return 1;
    }
    return std::rename(tmp.c_str(), out.c_str()) == 0 ? 0 : 1;
}
