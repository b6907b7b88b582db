#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_generator.h"

namespace Qor {
namespace GL {
namespace SL {

void SpirVGenerator::visit(FunctionCall& call)
{
	if(assignment_source_id)
		throw internal_error("assignment to function call");
	throw internal_error("call of "+call.name+" is not generated yet");
}

} // namespace SL
} // namespace GL
} // namespace Qor
