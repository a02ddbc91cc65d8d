#include <cstdio>
int main() { std::puts("facedrop"); return 0; }
