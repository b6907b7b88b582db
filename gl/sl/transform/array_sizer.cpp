#include "gl/sl/transform/array_sizer.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "core/lexical_cast.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

struct PrimitiveVertices
{
	const char* name;
	int vertices;
};

const PrimitiveVertices input_primitives[] =
{
	{ "points", 1 },
	{ "lines", 2 },
	{ "triangles", 3 },
	{ "lines_adjacency", 4 },
	{ "triangles_adjacency", 6 }
};

/* GLSL sizes a tessellation stage's per-vertex inputs by gl_MaxPatchVertices
and refuses any other size.  32 is the least a driver may offer, and what
the drivers offer. */
const int max_patch_vertices = 32;

/** The index of a constant subscript; -1 when it is no integer literal or
too large to size an array. */
int get_constant_index(const Expression& expr)
{
	auto* literal = leaf_cast<Literal>(&expr);
	if(!literal)
		return -1;
	if(literal->value.check_type<int>())
	{
		int index = literal->value.value<int>();
		return (index<INT_MAX ? index : -1);
	}
	if(literal->value.check_type<unsigned>())
	{
		unsigned index = literal->value.value<unsigned>();
		return (index<INT_MAX ? static_cast<int>(index) : -1);
	}
	return -1;
}

VariableDeclaration* find_struct_member(StructDeclaration& strct, const std::string& name)
{
	for(NodePtr<Statement>& s: strct.members.body)
		if(auto* var = leaf_cast<VariableDeclaration>(s.get()))
			if(var->name==name)
				return var;
	return nullptr;
}

} // namespace

void ArraySizer::apply(Stage& stage)
{
	stage.content.visit(*this);

	for(const auto& kv: max_index)
	{
		VariableDeclaration& var = *kv.first;
		if(!var.array || var.array_size)
			continue;
		int size = get_size(stage, var, kv.second);
		if(!size)
			continue;

		auto* literal = new Literal;
		literal->token = lexical_cast<std::string>(size);
		literal->value = size;
		var.array_size = NodePtr<Expression>(literal);
	}
}

int ArraySizer::get_size(const Stage& stage, const VariableDeclaration& var, int index) const
{
	bool builtin = !var.name.compare(0, 3, "gl_");
	if(stage.type==Stage::GEOMETRY && var.interface=="in")
		return (input_vertices>0 ? input_vertices : builtin ? 1 : 0);
	bool tessellation = (stage.type==Stage::TESS_CONTROL || stage.type==Stage::TESS_EVAL);
	if(tessellation && var.interface=="in" && var.sampling!="patch")
		return max_patch_vertices;
	if(stage.type==Stage::TESS_CONTROL && var.interface=="out" && var.sampling!="patch")
		return (output_vertices>0 ? output_vertices : builtin ? 1 : 0);
	return (index>=0 ? index+1 : builtin ? 1 : 0);
}

void ArraySizer::visit(VariableReference& ref)
{
	last_reference = ref.declaration;
}

void ArraySizer::visit(MemberAccess& access)
{
	last_reference = nullptr;
	visit(access.left);
	auto* strct = (last_reference ? as_struct_type(last_reference->type_declaration) : nullptr);
	last_reference = (strct ? find_struct_member(*strct, access.member) : nullptr);
}

void ArraySizer::visit(Swizzle& swizzle)
{
	TraversingVisitor::visit(swizzle);
	last_reference = nullptr;
}

void ArraySizer::visit(UnaryExpression& unary)
{
	TraversingVisitor::visit(unary);
	last_reference = nullptr;
}

void ArraySizer::visit(TernaryExpression& ternary)
{
	TraversingVisitor::visit(ternary);
	last_reference = nullptr;
}

void ArraySizer::visit(FunctionCall& call)
{
	TraversingVisitor::visit(call);
	last_reference = nullptr;
}

void ArraySizer::visit(BinaryExpression& binary)
{
	bool subscript = (binary.oper && !std::strcmp(binary.oper->token, "[") && binary.right);
	int index = (subscript ? get_constant_index(*binary.right) : -1);
	if(index<0)
	{
		TraversingVisitor::visit(binary);
		return;
	}

	last_reference = nullptr;
	visit(binary.left);
	if(last_reference)
	{
		auto i = max_index.emplace(last_reference, -1).first;
		i->second = std::max(i->second, index);
	}
}

void ArraySizer::visit(InterfaceLayout& iface)
{
	for(const Layout::Qualifier& q: iface.layout.qualifiers)
	{
		if(iface.interface=="out" && q.name=="vertices" && q.has_value)
			output_vertices = q.value;
		if(iface.interface!="in")
			continue;
		for(const PrimitiveVertices& p: input_primitives)
			if(q.name==p.name)
				input_vertices = p.vertices;
	}
}

void ArraySizer::visit(VariableDeclaration& var)
{
	if(var.array && !var.array_size)
		max_index[&var] = -1;
}

} // namespace SL
} // namespace GL
} // namespace Qor
