#include <cstdio>
int main() {
  std::puts("quirn");
  return 0;
}
