/*
 * Copies, visits and tears down syntax tree nodes. A clone runs the node's copy constructor, whose
 * NodePtr members clone their children in turn, so one call copies a whole subtree. The copy
 * constructors written out here leave out links to other nodes, which start at their defaults in
 * the copy and have to be resolved again. A field added to one of those classes is lost in copies
 * unless its constructor lists it.
 */
#include "gl/sl/syntax.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

// Needed per class, because *this has that class's static type here, which picks the copy
// constructor and the visitor overload.
#define QOR_SL_NODE_OPERATIONS(C) \
	C* C::clone() const { return new C(*this); } \
	void C::visit(NodeVisitor& visitor) { visitor.visit(*this); }

QOR_SL_NODE_OPERATIONS(Block)
QOR_SL_NODE_OPERATIONS(Layout)
QOR_SL_NODE_OPERATIONS(Literal)
QOR_SL_NODE_OPERATIONS(VariableReference)
QOR_SL_NODE_OPERATIONS(MemberAccess)
QOR_SL_NODE_OPERATIONS(Swizzle)
QOR_SL_NODE_OPERATIONS(UnaryExpression)
QOR_SL_NODE_OPERATIONS(BinaryExpression)
QOR_SL_NODE_OPERATIONS(Assignment)
QOR_SL_NODE_OPERATIONS(TernaryExpression)
QOR_SL_NODE_OPERATIONS(FunctionCall)
QOR_SL_NODE_OPERATIONS(ExpressionStatement)
QOR_SL_NODE_OPERATIONS(Import)
QOR_SL_NODE_OPERATIONS(Precision)
QOR_SL_NODE_OPERATIONS(InterfaceLayout)
QOR_SL_NODE_OPERATIONS(BasicTypeDeclaration)
QOR_SL_NODE_OPERATIONS(ImageTypeDeclaration)
QOR_SL_NODE_OPERATIONS(StructDeclaration)
QOR_SL_NODE_OPERATIONS(VariableDeclaration)
QOR_SL_NODE_OPERATIONS(FunctionDeclaration)
QOR_SL_NODE_OPERATIONS(Conditional)
QOR_SL_NODE_OPERATIONS(Iteration)
QOR_SL_NODE_OPERATIONS(Passthrough)
QOR_SL_NODE_OPERATIONS(Return)
QOR_SL_NODE_OPERATIONS(Jump)

#undef QOR_SL_NODE_OPERATIONS


Block::Block(const Block& other):
	Node(other),
	use_braces(other.use_braces)
{
	// Copying the NodePtr clones the statement.
	for(const NodePtr<Statement>& s: other.body)
		body.push_back(s);
}

Block::~Block()
{
	// Statements go first to last, whatever order the list would choose.
	while(!body.empty())
		body.pop_front();
}


VariableReference::VariableReference(const VariableReference& other):
	Expression(other),
	name(other.name)
{ }


// The copy's declaration is null and its index -1, while the Expression base still carries over
// oper and type.
MemberAccess::MemberAccess(const MemberAccess& other):
	Expression(other),
	left(other.left),
	member(other.member)
{ }


// The target is left at its default, since its declaration points into the source tree.
Assignment::Assignment(const Assignment& other):
	BinaryExpression(other),
	self_referencing(other.self_referencing)
{ }


FunctionCall::FunctionCall(const FunctionCall& other):
	Expression(other),
	name(other.name),
	constructor(other.constructor),
	arguments(other.arguments)
{ }


BasicTypeDeclaration::BasicTypeDeclaration(const BasicTypeDeclaration& other):
	TypeDeclaration(other),
	kind(other.kind),
	size(other.size),
	sign(other.sign),
	extended_alignment(other.extended_alignment),
	base(other.base)
{ }


StructDeclaration::StructDeclaration()
{
	members.use_braces = true;
}

StructDeclaration::StructDeclaration(const StructDeclaration& other):
	TypeDeclaration(other),
	members(other.members),
	block_name(other.block_name),
	extended_alignment(other.extended_alignment)
{ }


// linked_declaration stays null: the partner still links to the source variable, so destroying the
// copy leaves that pair intact.
VariableDeclaration::VariableDeclaration(const VariableDeclaration& other):
	Statement(other),
	layout(other.layout),
	constant(other.constant),
	implicit_flat(other.implicit_flat),
	readonly(other.readonly),
	writeonly(other.writeonly),
	type(other.type),
	name(other.name),
	array(other.array),
	array_size(other.array_size),
	init_expression(other.init_expression),
	redeclared_source(other.redeclared_source),
	redeclared_line(other.redeclared_line)
{
	// Qualifiers are mostly absent, and an empty string's copy still calls the library.
	for(auto member: { &VariableDeclaration::sampling, &VariableDeclaration::interpolation,
		&VariableDeclaration::interface, &VariableDeclaration::precision })
		if(!(other.*member).empty())
			this->*member = other.*member;
}

VariableDeclaration::~VariableDeclaration()
{
	// Several variables can name one partner, so only the one it links back to may clear its link.
	// The partner is read here and must still be alive.
	if(linked_declaration && linked_declaration->linked_declaration==this)
		linked_declaration->linked_declaration = nullptr;
}


// A prototype's link to a separate definition is dropped, as it would name a function outside the
// copy.
FunctionDeclaration::FunctionDeclaration(const FunctionDeclaration& other):
	Statement(other),
	return_type(other.return_type),
	name(other.name),
	parameters(other.parameters),
	is_virtual(other.is_virtual),
	is_override(other.is_override),
	body(other.body),
	signature(other.signature),
	definition(other.definition==&other ? this : nullptr)
{ }

} // namespace SL
} // namespace GL
} // namespace Qor
