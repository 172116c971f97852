// Process entry of durira: a worker or --forget-keys when asked for, else the editor.
#include "desktop/app/application.h"
#include "desktop/app/workers.h"

int main(int argc, char** argv) {
  if (auto code = durira::app::worker_mode(argc, argv)) return *code;
  return durira::app::run(argc, argv);
}
