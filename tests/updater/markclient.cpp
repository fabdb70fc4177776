// A stand-in for a new client that the updater writes and starts: an ELF program of this machine that
// leaves a mark beside itself. The mark is the last line of its own file (the test appends it):
// "@cwd" writes the folder it was started in, anything else is written as it is.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

int main()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = '\0';
    std::ifstream in(self, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    std::string mark = bytes.substr(bytes.rfind('\n') + 1);
    if (mark == "@cwd") {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return 1;
        mark = cwd;
    }
    std::string folder(self);
    folder.erase(folder.rfind('/'));
    std::FILE* out = std::fopen((folder + "/started").c_str(), "w");
    if (!out)
        return 1;
    std::fprintf(out, "%s\n", mark.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
