#include "datafile/parser_mode.h"
#include "datafile/exceptions.h"
#include "datafile/input.h"

namespace Qor {
namespace DataFile {

void ParserMode::too_deep() const
{
	throw data_error(src, (has_lines() ? in.get_line() : 0), "nesting too deep");
}

} // namespace DataFile
} // namespace Qor
