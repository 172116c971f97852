/*
 * Forwards to the function of the same name in the outer namespace; the `durira::` qualifier keeps
 * the call from naming this one.
 */
#include "desktop/conversions/stop_conversions.h"

namespace durira::conversions {

void stop_all_conversions(app::Conversions& conversions) { durira::stop_all_conversions(conversions); }

}  // namespace durira::conversions
