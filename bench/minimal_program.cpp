// The yardstick of the client benchmark: a C++ program that writes one line and exits, built and
// linked with the client's flags, so that what the client costs beyond starting a C++ process
// can be told apart.

#include <iostream>

int main() {
    std::cout << "minimal\n";
    return 0;
}
