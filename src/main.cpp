#include <cstdio>

int main() {
    std::fprintf(stderr, "sliverine: starting\n");
    return 0;
}
