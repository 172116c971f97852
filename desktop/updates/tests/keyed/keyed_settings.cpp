// The settings as a build with a key of its own compiles them.
#define DURIRA_UPDATE_KEY " a-built-in-key\n"
#define DURIRA_UPDATE_SERVICE "https://download.durira.app/updates"
#include "desktop/updates/update_settings.cpp"
