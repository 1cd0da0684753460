// SNX300, the engine: started by the suite's desktop and tools once per task.
#include "engine/engine_main.h"
#include "hosts/launcher.h"

int main(int argc, char** argv) {
  return hosts::Launch(argc, argv, engine::EngineMain);
}
