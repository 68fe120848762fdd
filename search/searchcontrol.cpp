#include "search/searchcontrol.h"

namespace vantrel {

SearchControl searchControl;
ClockState clockState;
SearchParams searchParams;

}  // namespace vantrel
