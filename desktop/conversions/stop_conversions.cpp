#include "desktop/conversions/stop_conversions.h"

namespace durira::conversions {

void stop_all_conversions(app::Conversions& conversions) { std::lock_guard<std::mutex> held(conversions.lock); }

}  // namespace durira::conversions
