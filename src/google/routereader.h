// Fills a route record from a Directions answer whose status is OK.
#pragma once
#include "google/jsonread.h"
#include "webservice/google.h"

namespace NGoogleApi {

// The first route: its first leg's figures and points, and every leg's
// summary. An answer without routes leaves the record empty. False when
// "routes" is not an array or the first route has no legs.
bool bReadRoute(const CJsonRead& root, SGoogleRoute& route);

}  // namespace NGoogleApi
