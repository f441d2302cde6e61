// velkor-server: the backend. Until the HTTP core lands it only prepares its data
// directory and says so.
#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::string data_dir = "./data";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--data") data_dir = argv[i + 1];
  std::filesystem::create_directories(data_dir);
  std::printf("velkor-server: Datenverzeichnis %s\n", data_dir.c_str());
  std::printf("velkor-server: Der Server-Kern folgt mit einer späteren Fassung; noch keine Adresse.\n");
  return 0;
}
