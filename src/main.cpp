// biorhythm: chooses a host, builds the emulated PC and runs the program on it.
#include <cstdio>

int main() {
    std::fputs("biorhythm: the terminal host is not built yet\n", stderr);
    return 1;
}
