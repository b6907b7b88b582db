#ifndef QOR_GL_SL_SYNTAX_UTILS_H
#define QOR_GL_SL_SYNTAX_UTILS_H

#include <string>
#include <utility>
#include <vector>
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {

/** Adds every name the block declares or refers to, and its block names. */
void gather_names(Block&, std::unordered_set<std::string>&);
/** Adds every name the declarations in the block hold, its block names too. */
void gather_declared_names(Block&, std::unordered_set<std::string>&);

/** A name that neither the block nor any block up its parent chain declares
as a variable: the base, else the base with "_1", "_2" and so on.  Functions,
types and other scopes do not count, so a name from here may still hide or be
hidden by one of them: the passes take theirs from FreshNames instead. */
std::string get_unused_variable_name(const Block&, const std::string& base);

/** The text with every run of underscores cut to one: GLSL reserves the
names that hold two in a row, so a name made of parts, a user's name among
them, goes through here. */
std::string make_name(const std::string&);

/** The key of an interface block in the stage's map: the interface and the
block name, as "uniform Lights". */
std::string get_interface_block_key(const std::string& interface, const std::string& block_name);

/** The block's variable map in name order, for output and for passes
whose diagnostics or side effects follow the order. */
std::vector<const std::pair<const std::string, VariableDeclaration*>*> get_sorted_variables(const Block&);

/** Follows alias and element types to the first type that is not a basic
type, or to the last basic type of the chain. */
TypeDeclaration* get_ultimate_base_type(TypeDeclaration*);

/** An integer type, an array of one or a struct with an integer member at
any depth: what passes between stages only flat. */
bool holds_integer(TypeDeclaration*);

/** Whether outer, a op (b op c) with an associative operator, equals
(a op b) op c.  Unresolved types count as not integer. */
bool can_regroup(const Expression& outer, const Expression& inner);

/** A null layout has no qualifiers. */
bool has_layout_qualifier(const Layout*, const std::string& name);
/** The value of the first qualifier of that name, even one written without
a value. */
int get_layout_value(const Layout*, const std::string& name, int default_value = 0);
/** Appends a copy, creating the layout when there is none; an existing
qualifier of the same name stays. */
void add_layout_qualifier(NodePtr<Layout>&, const Layout::Qualifier&);

/** Whether two targets may name the same storage; false means they
certainly do not. */
bool targets_overlap(const Assignment::Target&, const Assignment::Target&);

/** The components a swizzle takes from the vector under it, as a mask of
that vector's own components: through a swizzle of a swizzle the letters of
the outer one name the inner one's results, not the vector's. */
unsigned get_swizzle_mask(const Swizzle&);
/** The element a subscript selects as a step of a target: its value if it
is a literal, else 63 for any. */
unsigned get_subscript_index(const Expression&);
/** What a swizzle, or a swizzle of swizzles, is taken from. */
Expression& get_swizzled(Swizzle&);

/** Whether no parameter holds a layout, initializer or array size; kept
in the declaration. */
bool find_plain_parameters(const FunctionDeclaration&);
/** A declaration without a body whose parameters hold no layout, initializer
or array size: walking it visits nothing but the parameters themselves.
Every pass asks this of every built-in the stage calls, every round. */
inline bool is_bare_prototype(const FunctionDeclaration& func)
{
	if(!func.body.body.empty())
		return false;
	return (func.plain_parameters<0 ? find_plain_parameters(func) : func.plain_parameters>0);
}

/** The variable at the root of an access chain such as a.b[i].xy, or null.
The member taken from the variable itself (b) goes to root_member when given,
null when there is none. */
VariableDeclaration* get_root_variable(Expression*, const std::string** root_member = nullptr);

/** An out or inout parameter: the call writes its argument back.  Asked of
every argument of every call by several passes. */
inline bool is_output_parameter(const VariableDeclaration& param)
{
	// Most parameters have no qualifier or "in"; the length tells them apart first.
	const std::string& iface = param.interface;
	return (iface.size()==3 && iface=="out") || (iface.size()==5 && iface=="inout");
}
/** One of the function's parameters; false without a function. */
bool is_parameter_of(const FunctionDeclaration*, const VariableDeclaration&);

/** A prefix or postfix ++ or --; a null operator is none. */
bool is_increment(const Operator*);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
