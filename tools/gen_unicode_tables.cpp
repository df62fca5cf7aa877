// Placeholder generator; replaced by the real ICU table generator.
#include <fstream>

int main(int argc, char** argv)
{
  if (argc != 2) {
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// generated placeholder\n";
  return out ? 0 : 1;
}
