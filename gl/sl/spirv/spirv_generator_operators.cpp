#include <string>
#include "gl/sl/errors.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_generator.h"

namespace Qor {
namespace GL {
namespace SL {

void SpirVGenerator::visit(BinaryExpression& binary)
{
	std::string token = (binary.oper ? binary.oper->token : "");
	if(token=="[")
	{
		visit_isolated(*binary.right);
		visit_composite(*binary.left, r_expression_result_id|INDEX_ID_BIT, get_expression_type_id(binary));
		return;
	}
	if(assignment_source_id)
		throw internal_error("invalid binary expression in assignment target");
	throw internal_error("operator "+token+" is not generated yet");
}

void SpirVGenerator::visit(UnaryExpression& unary)
{
	throw internal_error(std::string("operator ")+(unary.oper ? unary.oper->token : "")+" is not generated yet");
}

void SpirVGenerator::visit(TernaryExpression&)
{
	throw internal_error("operator ?: is not generated yet");
}

} // namespace SL
} // namespace GL
} // namespace Qor
