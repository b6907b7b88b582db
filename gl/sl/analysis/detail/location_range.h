#ifndef QOR_GL_SL_ANALYSIS_DETAIL_LOCATION_RANGE_H
#define QOR_GL_SL_ANALYSIS_DETAIL_LOCATION_RANGE_H

#include <algorithm>
#include <cstdint>
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

/** The highest location a declaration may reach.  Sizes come from the
source, so a range past it is an error, and passes that walk locations one by
one skip such declarations. */
const std::int64_t MAX_LOCATION = 65535;

/** Whether the declaration's locations in the stage's interface, from its
own location or from 0, would end beyond MAX_LOCATION. */
inline bool exceeds_location_limit(const Stage& stage, VariableDeclaration& var)
{
	LocationCounter counter;
	counter.per_vertex = LocationCounter::is_per_vertex(stage, var);
	var.visit(counter);
	std::int64_t start = std::max(get_layout_value(var.layout.get(), "location", 0), 0);
	return start+counter.count-1>MAX_LOCATION;
}

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
