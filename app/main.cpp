#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  CLI::App app{"zorn"};
  app.require_subcommand(1);
  app.add_subcommand("match", "play a headless match");
  CLI11_PARSE(app, argc, argv);
  std::puts("zorn: headless match not built yet");
  return 0;
}
