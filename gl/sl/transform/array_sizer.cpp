/*
 * Gives implicitly sized arrays their length and, in a second mode, reports constant subscripts
 * that are out of range. Both modes share one walk over the stage: with checked_stage null it
 * records the highest constant index per variable in max_index, and with it set it adds
 * diagnostics instead. A subscript learns which variable it indexes from last_reference, which the
 * visit to its left operand leaves behind. Sizes are written after the walk, since a later layout
 * or subscript can still change them.
 */
#include "gl/sl/transform/array_sizer.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "core/format.h"
#include "core/lexical_cast.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_constant_evaluator.h"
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

// The entry matching a geometry stage's input layout sizes its input arrays, so "triangles" gives
// 3 whatever indices are used.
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

/** Marks a storage block's last member, which no index sizes. */
const int runtime_sized = INT_MIN;

// INT_MAX is refused because get_size adds one to the index, which would overflow. A negative int
// comes back unchanged, so callers test for below zero, not for -1.
int get_index(const Variant& value)
{
	if(value.check_type<int>())
	{
		int index = value.value<int>();
		return (index<INT_MAX ? index : -1);
	}
	if(value.check_type<unsigned>())
	{
		unsigned index = value.value<unsigned>();
		return (index<INT_MAX ? static_cast<int>(index) : -1);
	}
	return -1;
}

/** The index of a constant subscript; -1 when it is no constant integer or
too large to size an array.  A literal needs no evaluator; a named constant
or an expression of constants counts as the value the optimiser folds it to. */
int get_constant_index(Expression& expr)
{
	if(auto* literal = leaf_cast<Literal>(&expr))
		return get_index(literal->value);
	SpirVConstantEvaluator::Value value;
	if(SpirVConstantEvaluator::evaluate(expr, value) && value.components.size()==1)
		return get_index(value.components.front());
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
		// Constant subscripts of vectors, matrices and arrays with a size put entries in the map
		// too; those are passed over here.
		if(!var.array || var.array_size || kv.second==runtime_sized)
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

// Returns 0 when nothing settles the size, and apply then leaves the array unsized. Under the last
// rule a highest index of 4 gives 5, while -1, no constant index seen, gives 1 for a gl_ name and
// 0 for others.
int ArraySizer::get_size(const Stage& stage, const VariableDeclaration& var, int index) const
{
	bool builtin = !var.name.compare(0, 3, "gl_");
	if(stage.type==Stage::GEOMETRY && var.interface=="in")
		return (input_vertices>0 ? input_vertices : builtin ? 1 : 0);
	// Per-vertex arrays take their size from the stage before any index counts; patch variables
	// fall through to the index rule.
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
	// For block.items[3] the left side yields block, and this lookup replaces it with the
	// declaration of items, so the index counts towards the member.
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
	// In f(a)[2] the subscript applies to the result, so a, left over from walking the arguments,
	// must not be sized by it.
	last_reference = nullptr;
}

void ArraySizer::visit(BinaryExpression& binary)
{
	bool subscript = (binary.oper && !std::strcmp(binary.oper->token, "[") && binary.right);
	int index = -1;
	// The check refuses a negative index too, which sizes nothing.
	bool negative = false;
	if(subscript && checked_stage)
	{
		SpirVConstantEvaluator::Value value;
		auto* literal = leaf_cast<Literal>(binary.right.get());
		const Variant* v = (literal ? &literal->value : nullptr);
		if(!literal && SpirVConstantEvaluator::evaluate(*binary.right, value) && value.components.size()==1)
			v = &value.components.front();
		index = (v ? get_index(*v) : -1);
		negative = (v && v->check_type<int>() && v->value<int>()<0);
	}
	else if(subscript)
		index = get_constant_index(*binary.right);
	if(index<0 && !negative)
	{
		// The subscript may hold constant subscripts of its own, as in a[b[2]], so both operands
		// are walked.
		TraversingVisitor::visit(binary);
		return;
	}

	last_reference = nullptr;
	visit(binary.left);
	if(checked_stage)
		check_index(binary, index);
	else if(last_reference)
	{
		auto i = max_index.emplace(last_reference, -1).first;
		// runtime_sized is the smallest int, so std::max would replace it with the index and the
		// member would get a fixed size.
		if(i->second!=runtime_sized)
			i->second = std::max(i->second, index);
	}
}

void ArraySizer::check_indices(Stage& stage)
{
	checked_stage = &stage;
	stage.content.visit(*this);
	checked_stage = nullptr;
}

void ArraySizer::check_index(BinaryExpression& binary, int index)
{
	BasicTypeDeclaration* basic = (binary.left ? as_basic_type(binary.left->type) : nullptr);
	if(!basic)
		return;
	int count = 0;
	std::string type = basic->name;
	if(basic->kind==BasicTypeDeclaration::VECTOR)
		count = basic->size;
	else if(basic->kind==BasicTypeDeclaration::MATRIX)
		count = basic->size&0xFFFF;
	else if(basic->kind==BasicTypeDeclaration::ARRAY && last_reference && last_reference->array_size)
	{
		count = get_constant_index(*last_reference->array_size);
		StructDeclaration* block = as_struct_type(basic->base_type);
		if(basic->base_type)
			type = (block && !block->block_name.empty() ? block->block_name : basic->base_type->name)+"["+lexical_cast<std::string>(count)+"]";
	}
	// A count of 0 means no known bound, as for an array still unsized, and then only a negative
	// index is reported. A vector of size 3 accepts 0 to 2 and reports 3.
	if(index<0 || (count>0 && index>=count))
		checked_stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, binary.source, binary.line,
			format("Constant index %d is out of range for '%s'", index, type)));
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

void ArraySizer::visit(StructDeclaration& strct)
{
	TraversingVisitor::visit(strct);
	// The buffer bound at run time sizes a storage block's last member.
	VariableDeclaration* block = strct.block_declaration;
	if(block && block->interface=="buffer" && !strct.members.body.empty())
		if(auto* last = leaf_cast<VariableDeclaration>(strct.members.body.back().get()))
			max_index[last] = runtime_sized;
}

void ArraySizer::visit(VariableDeclaration& var)
{
	// Starting at -1 brings arrays that are never indexed to get_size too, where a stage rule or a
	// gl_ name can still size them.
	if(var.array && !var.array_size && !checked_stage)
		max_index.emplace(&var, -1);
	TraversingVisitor::visit(var);
	last_reference = nullptr;
}

} // namespace SL
} // namespace GL
} // namespace Qor
