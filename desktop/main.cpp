// Process entry of durira.
#include "desktop/host/embedded_files.h"

int main() { return durira::host::embedded_files().empty() ? 1 : 0; }
