/*
 * Answers questions about the syntax tree and makes small edits to it: gathering and inventing
 * names, following types to their base, reading layouts and telling which part of a variable an
 * expression touches. Many helpers read links such as type, base_type and Block::parent, so they
 * need a resolved tree. An assignment target packs each access step into a byte:
 * get_subscript_index and get_swizzle_mask yield step values, add_to_chain stores them, and
 * operator< and targets_overlap compare the chains.
 */
#include "gl/sl/syntax_utils.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include "core/format.h"
#include "gl/sl/operator.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// Fills the low six bits of a step, so it also serves as the mask that cuts out the index.
const unsigned ANY_INDEX = 63;
const std::uint8_t KIND_MASK = 0xC0;

// Looks in the block and those around it, not in blocks nested inside it.
bool declared_up_from(const Block* block, const std::string& name)
{
	for(; block; block=block->parent)
		if(block->variables.count(name))
			return true;
	return false;
}

bool steps_overlap(std::uint8_t a, std::uint8_t b)
{
	unsigned kind_a = a&KIND_MASK;
	unsigned kind_b = b&KIND_MASK;
	unsigned index_a = a&ANY_INDEX;
	unsigned index_b = b&ANY_INDEX;
	if(kind_a!=Assignment::Target::SWIZZLE && kind_b!=Assignment::Target::SWIZZLE)
		return kind_a==kind_b && (index_a==ANY_INDEX || index_b==ANY_INDEX || index_a==index_b);
	// For swizzles the low bits are a component mask: xy (0011) and zw (1100) share nothing, xy
	// and yz (0110) share y.
	if(kind_a==kind_b)
		return index_a&index_b;
	// Exactly one step is a swizzle from here on. Mask 0101 (xz) overlaps subscript 2, whose bit
	// is 0100, but not subscript 1, whose bit is 0010.
	unsigned mask = (kind_a==Assignment::Target::SWIZZLE ? index_a : index_b);
	unsigned other_kind = (kind_a==Assignment::Target::SWIZZLE ? kind_b : kind_a);
	unsigned other_index = (kind_a==Assignment::Target::SWIZZLE ? index_b : index_a);
	// A constant subscript of a vector selects one component.
	if(other_kind==Assignment::Target::ARRAY && other_index<4)
		return mask&(1U<<other_index);
	// An unknown subscript may select any component, so it counts as an overlap.
	return true;
}

// A vector or array of integers counts too; booleans, structs and a null type do not.
bool is_integer_based(TypeDeclaration* type)
{
	const BasicTypeDeclaration* scalar = as_basic_type(get_ultimate_base_type(type));
	return scalar && scalar->kind==BasicTypeDeclaration::INT;
}

/** Every name the declarations below a node hold, and with references the
names expressions refer to as well. */
class NameGatherer: private TraversingVisitor
{
private:
	std::unordered_set<std::string>& names;
	bool references;

public:
	NameGatherer(std::unordered_set<std::string>& n, bool r): names(n), references(r) { }

	void apply(Block& block) { block.visit(*this); }

private:
	using TraversingVisitor::visit;

	void visit(NodePtr<Expression>& expr) override
	{
		// Expressions declare nothing.
		if(references)
			TraversingVisitor::visit(expr);
	}
	void visit(VariableReference& ref) override { names.insert(ref.name); }
	void visit(BasicTypeDeclaration& type) override { names.insert(type.name); }
	void visit(ImageTypeDeclaration& type) override { names.insert(type.name); }

	void visit(StructDeclaration& strct) override
	{
		names.insert(strct.name);
		if(!strct.block_name.empty())
			names.insert(strct.block_name);
		TraversingVisitor::visit(strct);
	}

	// Below a variable lie only its layout, array size and initializer, which declare no names, so
	// they are walked for references alone.
	void visit(VariableDeclaration& var) override
	{
		names.insert(var.name);
		if(references)
			TraversingVisitor::visit(var);
	}

	void visit(FunctionDeclaration& func) override
	{
		names.insert(func.name);
		// A prototype's parameters have no scope that anything could share.
		if(references || !is_bare_prototype(func))
			TraversingVisitor::visit(func);
	}
};

} // namespace

// "uniform" and "Material" give "uniform Material". The space keeps the key apart from instance
// names, which share the map.
std::string get_interface_block_key(const std::string& interface, const std::string& block_name)
{
	// Built on every resolve of every block declaration: no formatter.
	std::string key;
	key.reserve(interface.size()+1+block_name.size());
	key += interface;
	key += ' ';
	key += block_name;
	return key;
}

// The entries point into the block's own map, so they last only until their element is erased or
// the block goes. Sorting makes the result independent of hash order.
std::vector<const std::pair<const std::string, VariableDeclaration*>*> get_sorted_variables(const Block& block)
{
	std::vector<const std::pair<const std::string, VariableDeclaration*>*> entries;
	entries.reserve(block.variables.size());
	for(const auto& kv: block.variables)
		entries.push_back(&kv);
	std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b){ return a->first<b->first; });
	return entries;
}

void gather_names(Block& block, std::unordered_set<std::string>& names)
{
	NameGatherer(names, true).apply(block);
}

void gather_declared_names(Block& block, std::unordered_set<std::string>& names)
{
	NameGatherer(names, false).apply(block);
}

// Collapses each run of underscores to one, as GLSL reserves names with two in a row: "a__b___c"
// becomes "a_b_c".
std::string make_name(const std::string& text)
{
	std::string name;
	name.reserve(text.size());
	for(char c: text)
		if(c!='_' || name.empty() || name.back()!='_')
			name += c;
	return name;
}

// With "tmp" and "tmp_1" taken, the result is "tmp_2". The name is not entered anywhere, so a
// second call before it is declared returns the same one.
std::string get_unused_variable_name(const Block& block, const std::string& base)
{
	std::string candidate = base;
	for(unsigned counter=1; declared_up_from(&block, candidate); ++counter)
		candidate = base+format("_%d", counter);
	return candidate;
}

// Ends at a basic type without a base, or at the first type that is not basic: an array of structs
// gives the struct. Null gives null.
TypeDeclaration* get_ultimate_base_type(TypeDeclaration* type)
{
	while(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(!basic->base_type)
			return basic;
		type = basic->base_type;
	}
	return type;
}

bool holds_integer(TypeDeclaration* type)
{
	StructDeclaration* strct = as_struct_type(get_ultimate_base_type(type));
	if(!strct)
		return is_integer_based(type);
	// Members are searched recursively, so an integer inside a nested struct or an array of
	// structs is found.
	for(const NodePtr<Statement>& s: strct->members.body)
		if(auto* member = dynamic_cast<VariableDeclaration*>(s.get()); member && holds_integer(member->type_declaration))
			return true;
	return false;
}

bool can_regroup(const Expression& outer, const Expression& inner)
{
	/* Float addition and multiplication round at each step, and an integer
	operand beside a float one would move to the other side of a conversion;
	wrapping integer arithmetic gives the same result in any grouping.  The
	bitwise and logical operators only take integers and booleans. */
	const char* token = inner.oper->token;
	if(std::strcmp(token, "+") && std::strcmp(token, "*"))
		return true;
	// A null type counts as not integer, which keeps the grouping as it is.
	return is_integer_based(outer.type) && is_integer_based(inner.type);
}

bool has_layout_qualifier(const Layout* layout, const std::string& name)
{
	if(!layout)
		return false;
	return std::any_of(layout->qualifiers.begin(), layout->qualifiers.end(),
		[&name](const Layout::Qualifier& q){ return q.name==name; });
}

// The first match wins. A qualifier without a value returns its stored value, 0 unless set, rather
// than default_value.
int get_layout_value(const Layout* layout, const std::string& name, int default_value)
{
	if(layout)
		for(const Layout::Qualifier& q: layout->qualifiers)
			if(q.name==name)
				return q.value;
	return default_value;
}

// Does not look for an existing qualifier of the same name; get_layout_value would go on returning
// the earlier one.
void add_layout_qualifier(NodePtr<Layout>& layout, const Layout::Qualifier& qualifier)
{
	if(!layout)
		layout = NodePtr<Layout>(new Layout);
	layout->qualifiers.push_back(qualifier);
}


unsigned get_swizzle_mask(const Swizzle& swizzle)
{
	unsigned mask = 0;
	for(unsigned i=0; (i<swizzle.count && i<4); ++i)
	{
		unsigned c = swizzle.components[i];
		// Maps the component through each inner swizzle to the underlying vector. For v.zyx.xy, x
		// becomes z and y stays y, giving mask 0110.
		for(const Expression* e=swizzle.left.get(); const Swizzle* inner=dynamic_cast<const Swizzle*>(e); e=inner->left.get())
			c = (c<4 ? inner->components[c] : c);
		// A component outside the vector lands on bit 4, which the final mask removes.
		mask |= 1u<<std::min(c, 4u);
	}
	return mask&0xF;
}

// The result can exceed 63 for a large literal; add_to_chain clamps it. Negative literals and
// non-literal subscripts give ANY_INDEX.
unsigned get_subscript_index(const Expression& subscript)
{
	// An unsigned literal selects its element as well.
	if(const auto* literal = leaf_cast<Literal>(&subscript))
	{
		if(literal->value.check_type<int>())
		{
			int value = literal->value.value<int>();
			return (value<0 ? ANY_INDEX : value);
		}
		if(literal->value.check_type<unsigned>())
			return literal->value.value<unsigned>();
	}
	return ANY_INDEX;
}

// This is the expression whose components the bits of get_swizzle_mask refer to.
Expression& get_swizzled(Swizzle& swizzle)
{
	Expression* left = swizzle.left.get();
	while(Swizzle* inner = dynamic_cast<Swizzle*>(left))
		left = inner->left.get();
	return *left;
}

void Assignment::Target::add_to_chain(ChainType kind, unsigned index)
{
	// Subscript 2 is stored as 0xC2; an index above 63 becomes 63, which overlaps any index. Steps
	// past the seventh are only counted.
	if(chain_len<7)
		chain[chain_len] = kind|std::min(index, ANY_INDEX);
	// Stops at 255 ("255 or more"): a wrap would make a deep target look like a short one.
	if(chain_len<MAX_CHAIN_LEN)
		++chain_len;
}

// Does nothing when the last step was not stored or is no swizzle. The mask must fit in six bits,
// or it would spill into the kind.
void Assignment::Target::narrow_swizzle(unsigned mask)
{
	if(chain_len>0 && chain_len<=7 && (chain[chain_len-1]&KIND_MASK)==SWIZZLE)
		chain[chain_len-1] = SWIZZLE|mask;
}

bool Assignment::Target::operator<(const Target& other) const
{
	// std::less gives a total order even for pointers to unrelated objects, which the built-in <
	// does not promise.
	if(declaration!=other.declaration)
		return std::less<Statement*>()(declaration, other.declaration);
	for(unsigned i=0; i<7; ++i)
	{
		// One chain has ended with all steps equal so far: the shorter sorts first, so a variable
		// comes before its parts.
		if(i==chain_len || i==other.chain_len)
			return chain_len<other.chain_len;
		if(chain[i]!=other.chain[i])
			return chain[i]<other.chain[i];
	}
	// Both chains have at least seven steps and the stored ones match, so only the length can
	// separate them.
	return chain_len<other.chain_len;
}

bool targets_overlap(const Assignment::Target& a, const Assignment::Target& b)
{
	if(a.declaration!=b.declaration)
		return false;
	// Only the common steps count: a write to a.m overlaps a.m[2], and a whole variable overlaps
	// each of its parts. Steps that were not stored cannot prove two targets apart.
	unsigned n = std::min<unsigned>({ a.chain_len, b.chain_len, 7 });
	for(unsigned i=0; i<n; ++i)
		if(!steps_overlap(a.chain[i], b.chain[i]))
			return false;
	return true;
}

// Replaces the -1 in the mutable field with 0 or 1; a function without parameters gets 1.
bool find_plain_parameters(const FunctionDeclaration& func)
{
	/* The parameters lie apart in memory.  No pass gives a parameter a
	layout, initializer or array size it was not declared with, so the answer
	holds once found; one that loses them is only walked as before. */
	func.plain_parameters = std::none_of(func.parameters.begin(), func.parameters.end(),
		[](const NodePtr<VariableDeclaration>& p){ return p->layout || p->init_expression || p->array_size; });
	return func.plain_parameters;
}

// Walks inward from the outermost access, overwriting root_member at each member, so a.b[2].c ends
// with a's declaration and "b". Calls, arithmetic and unresolved references give null, though
// root_member may already be set by then.
VariableDeclaration* get_root_variable(Expression* expr, const std::string** root_member)
{
	if(root_member)
		*root_member = nullptr;
	while(expr)
	{
		if(auto* ref = dynamic_cast<VariableReference*>(expr))
			return ref->declaration;
		else if(auto* member = dynamic_cast<MemberAccess*>(expr))
		{
			if(root_member)
				*root_member = &member->member;
			expr = member->left.get();
		}
		else if(auto* swizzle = dynamic_cast<Swizzle*>(expr))
			expr = swizzle->left.get();
		else if(auto* binary = dynamic_cast<BinaryExpression*>(expr); binary && binary->oper && !std::strcmp(binary->oper->token, "["))
			expr = binary->left.get();
		else
			return nullptr;
	}
	return nullptr;
}

// Compares addresses, so a variable that merely shares a parameter's name does not match.
bool is_parameter_of(const FunctionDeclaration* func, const VariableDeclaration& var)
{
	if(func)
		for(const NodePtr<VariableDeclaration>& p: func->parameters)
			if(p.get()==&var)
				return true;
	return false;
}

bool is_increment(const Operator* oper)
{
	return oper && (!std::strcmp(oper->token, "++") || !std::strcmp(oper->token, "--"));
}

} // namespace SL
} // namespace GL
} // namespace Qor
