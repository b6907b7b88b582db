/*
 * Turns a syntax tree into compact one-line text that tests can compare, without going through the
 * real formatter. tree_text tries the node types one after another and recurses into blocks, while
 * expressions go to expression_text. The text shows structure rather than valid GLSL: operators
 * get explicit parentheses, and a node of no known type prints as "?".
 */
#include "tests/gl/sl/tree_text.h"
#include "gl/sl/operator.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// Parentheses go around each operator expression, so the shape of the tree shows without
// precedence rules: a+b*c prints as "(a + (b * c))". Literals, names and calls get none of their
// own.
std::string expression_text(const Expression& expr)
{
	if(auto lit = dynamic_cast<const Literal*>(&expr))
		return lit->token;
	if(auto var = dynamic_cast<const VariableReference*>(&expr))
		return var->name;
	if(auto mem = dynamic_cast<const MemberAccess*>(&expr))
		return "("+expression_text(*mem->left)+"."+mem->member+")";
	if(auto un = dynamic_cast<const UnaryExpression*>(&expr))
	{
		std::string op = un->oper->token;
		// The operator's type decides the side, so "(i++)" and "(++i)" stay distinct.
		if(un->oper->type==Operator::POSTFIX)
			return "("+expression_text(*un->expression)+op+")";
		return "("+op+expression_text(*un->expression)+")";
	}
	if(auto bin = dynamic_cast<const BinaryExpression*>(&expr))
	{
		std::string left = expression_text(*bin->left);
		std::string right = expression_text(*bin->right);
		std::string op = bin->oper->token;
		// A subscript is stored as a binary expression with the token "[", and needs its closing
		// bracket added here.
		if(op=="[")
			return "("+left+"["+right+"])";
		return "("+left+" "+op+" "+right+")";
	}
	if(auto tern = dynamic_cast<const TernaryExpression*>(&expr))
		return "("+expression_text(*tern->condition)+" ? "+expression_text(*tern->true_expr)+" : "+
			expression_text(*tern->false_expr)+")";
	if(auto call = dynamic_cast<const FunctionCall*>(&expr))
	{
		std::string args;
		for(const auto& a: call->arguments)
			args += (args.empty() ? "" : ", ")+expression_text(*a);
		return call->name+"("+args+")";
	}
	return "?";
}

// Shows whether the block has use_braces set, so a test can tell a braced body from a bare one.
std::string body_text(const Block& block)
{
	std::string text = tree_text(block);
	return block.use_braces ? "{"+text+"}" : text;
}

// Qualifiers keep their stored order and are joined by a comma without a space, as in
// "layout(row_major,offset=272)". A value is printed only if has_value is set, so an explicit 0
// still shows.
std::string layout_text(const Layout& layout)
{
	std::string text;
	for(const Layout::Qualifier& q: layout.qualifiers)
	{
		text += (text.empty() ? "" : ",")+q.name;
		if(q.has_value)
			text += "="+std::to_string(q.value);
	}
	return "layout("+text+")";
}

std::string variable_text(const VariableDeclaration& var)
{
	std::string text;
	if(var.layout)
		text += layout_text(*var.layout)+" ";
	if(var.constant)
		text += "const ";
	// The qualifiers print in this fixed order, and empty ones leave no extra space.
	for(const std::string* q: { &var.interface, &var.sampling, &var.interpolation, &var.precision })
		if(!q->empty())
			text += *q+" ";
	text += var.type+" "+var.name;
	// An array without a size expression prints as "[]".
	if(var.array)
		text += "["+(var.array_size ? expression_text(*var.array_size) : std::string())+"]";
	if(var.init_expression)
		text += " = "+expression_text(*var.init_expression);
	return text+";";
}

} // namespace

// Statements are joined by single spaces; an empty block gives an empty string.
std::string tree_text(const Block& block)
{
	std::string text;
	for(const auto& s: block.body)
		text += (text.empty() ? "" : " ")+tree_text(*s);
	return text;
}

std::string tree_text(const Node& node)
{
	if(auto expr = dynamic_cast<const Expression*>(&node))
		return expression_text(*expr);
	// Expressions print without a semicolon, so the statement adds it. This is how "(a = b)" and
	// "(a = b);" differ.
	if(auto es = dynamic_cast<const ExpressionStatement*>(&node))
		return expression_text(*es->expression)+";";
	if(auto var = dynamic_cast<const VariableDeclaration*>(&node))
		return variable_text(*var);
	if(auto func = dynamic_cast<const FunctionDeclaration*>(&node))
	{
		std::string params;
		for(const auto& p: func->parameters)
			params += (params.empty() ? "" : ", ")+(p->interface.empty() ? "" : p->interface+" ")+p->type+" "+p->name;
		std::string text = (func->is_virtual ? "virtual " : "")+func->return_type+" "+func->name+"("+params+")";
		if(func->is_override)
			text += " override";
		// Only a function that is its own definition prints a body. A prototype ends in a
		// semicolon, even when its link leads to a definition elsewhere.
		if(func->definition!=func)
			return text+";";
		// The braces are fixed here; the body's use_braces flag is not shown.
		return text+" {"+tree_text(func->body)+"}";
	}
	if(auto cond = dynamic_cast<const Conditional*>(&node))
	{
		std::string text = "if("+expression_text(*cond->condition)+") "+body_text(cond->body);
		// An else branch that exists but has no statements looks the same as none.
		if(!cond->else_body.body.empty())
			text += " else "+body_text(cond->else_body);
		return text;
	}
	if(auto iter = dynamic_cast<const Iteration*>(&node))
	{
		std::string init = iter->init_statement ? tree_text(*iter->init_statement) : std::string();
		// A statement's text already ends in a semicolon. A missing initialiser or a bare
		// expression needs one added, so a loop with all three parts empty starts with "for(; ;
		// )".
		if(!dynamic_cast<const Statement*>(iter->init_statement.get()))
			init += ";";
		return "for("+init+" "+(iter->condition ? expression_text(*iter->condition) : std::string())+"; "+
			(iter->loop_expression ? expression_text(*iter->loop_expression) : std::string())+") "+body_text(iter->body);
	}
	if(auto ret = dynamic_cast<const Return*>(&node))
		return ret->expression ? "return "+expression_text(*ret->expression)+";" : "return;";
	if(auto jump = dynamic_cast<const Jump*>(&node))
		return jump->keyword+";";
	if(auto pass = dynamic_cast<const Passthrough*>(&node))
		return pass->subscript ? "passthrough["+expression_text(*pass->subscript)+"];" : "passthrough;";
	if(auto imp = dynamic_cast<const Import*>(&node))
		return "import "+imp->module+";";
	if(auto prec = dynamic_cast<const Precision*>(&node))
		return "precision "+prec->precision+" "+prec->type+";";
	if(auto il = dynamic_cast<const InterfaceLayout*>(&node))
		return layout_text(il->layout)+" "+il->interface+";";
	// The block name follows the struct name in parentheses, as in "struct
	// _uniform_Transform(Transform) {...};", and is left out for ordinary structs.
	if(auto strct = dynamic_cast<const StructDeclaration*>(&node))
	{
		std::string text = "struct "+strct->name;
		if(!strct->block_name.empty())
			text += "("+strct->block_name+")";
		return text+" {"+tree_text(strct->members)+"};";
	}
	if(auto basic = dynamic_cast<const BasicTypeDeclaration*>(&node))
	{
		// Indexed by the kind's numeric value, so the names must stay in the order of the
		// enumerators, and a new kind needs an entry here.
		static const char* const kinds[] = { "alias", "void", "bool", "int", "float", "vector", "matrix", "array" };
		return "typedef "+std::string(kinds[basic->kind])+"("+std::to_string(basic->size)+") "+basic->base+" "+basic->name+";";
	}
	if(auto image = dynamic_cast<const ImageTypeDeclaration*>(&node))
	{
		// Dimensions print as the enumerator's number, not its name; flags that are set follow in
		// a fixed order.
		std::string text = "typedef image(" + std::to_string(image->dimensions);
		if(image->array)
			text += "[]";
		if(image->sampled)
			text += ",sampled";
		if(image->shadow)
			text += ",shadow";
		if(image->multisample)
			text += ",multisample";
		return text+") "+image->base+" "+image->name+";";
	}
	return "?";
}

} // namespace SL
} // namespace GL
} // namespace Qor
