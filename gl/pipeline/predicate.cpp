/*
 * Converts Predicate values to and from text, with one table serving both directions so that
 * reading and writing agree on the spelling.
 */
#include "gl/pipeline/predicate.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

// An enumerator added to Predicate needs its row here too.
const Internal::Name<Predicate> predicate_names[] =
{
	{ NEVER, "NEVER" },
	{ ALWAYS, "ALWAYS" },
	{ LESS, "LESS" },
	{ LEQUAL, "LEQUAL" },
	{ EQUAL, "EQUAL" },
	{ GREATER, "GREATER" },
	{ GEQUAL, "GEQUAL" },
	{ NOTEQUAL, "NOTEQUAL" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, Predicate& value)
{
	Internal::read_name(buf, value, predicate_names, "Predicate");
}

void operator<<(ConversionBuffer& buf, Predicate value)
{
	Internal::write_name(buf, value, predicate_names, "Predicate");
}

} // namespace GL
} // namespace Qor
