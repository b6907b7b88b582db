#include "gl/sl/transform/constant_specializer.h"
#include <algorithm>
#include "core/lexical_cast.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

void ConstantSpecializer::apply(Stage& stage, const std::map<std::string, int>& v)
{
	values = &v;
	stage.content.visit(*this);
}

void ConstantSpecializer::visit(VariableDeclaration& var)
{
	if(!var.layout)
		return;

	auto& quals = var.layout->qualifiers;
	auto i = std::find_if(quals.begin(), quals.end(), [](const Layout::Qualifier& q){ return q.name=="constant_id"; });
	if(i==quals.end())
		return;
	// The id goes whether or not a value is given: GLSL for OpenGL has no
	// specialization constants.
	quals.erase(i);
	if(quals.empty())
		var.layout = nullptr;

	auto j = values->find(var.name);
	if(j==values->end())
		return;

	// An int value means nothing for other types: they keep their initializer.
	NodePtr<Literal> literal(new Literal);
	if(var.type=="bool")
	{
		literal->token = (j->second ? "true" : "false");
		literal->value = (j->second!=0);
	}
	else if(var.type=="int")
	{
		literal->token = lexical_cast<std::string>(j->second);
		literal->value = j->second;
	}
	else
		return;
	var.init_expression = std::move(literal);
}

} // namespace SL
} // namespace GL
} // namespace Qor
