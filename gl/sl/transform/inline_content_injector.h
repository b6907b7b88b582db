#ifndef QOR_GL_SL_TRANSFORM_INLINE_CONTENT_INJECTOR_H
#define QOR_GL_SL_TRANSFORM_INLINE_CONTENT_INJECTOR_H

#include <bitset>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>
#include "gl/sl/transform/body_record.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {
class FreshNames;
namespace Detail {
class ArrayCopies;
}
}
}
}

namespace Qor {
namespace GL {
namespace SL {

/** Copies a called function's body into the caller before the statement
holding the call: parameters become locals initialized from the arguments,
the return becomes a declaration, and names that would clash are changed. */
class InlineContentInjector: private TraversingVisitor
{
private:
	enum Pass
	{
		DECLARED,
		REFERENCED,
		INLINE,
		RENAME,
		CHECK_CLASHES
	};

	FunctionDeclaration* source_func = nullptr;
	Block staging_block;
	Pass pass = REFERENCED;
	NodePtr<Statement> r_inlined_statement;
	std::unordered_set<std::string> referenced_names;
	/** The names the copied code declares, or null: only these are asked
	for while copying, so no other referenced name need be kept. */
	std::vector<const std::string*>* declared_names = nullptr;
	/** The first characters of those names, which rule out most others. */
	std::bitset<256> declared_initials;
	/** What the caller's body names, when a record keeps it: asked for
instead of walking the body. */
	const BodyRecord::NameCounts* caller_names = nullptr;
	/** The block whose variables, and those of its parents, count as
	referenced too, or null. */
	const Block* referenced_scope = nullptr;
	/** Holds the result; renamed like any copied variable where its name
	clashes with one the caller reads. */
	VariableDeclaration* r_result = nullptr;
	bool r_clash = false;
	/** Set while the caller's own names change. */
	bool renaming_caller = false;
	/** What a renamed variable or the result is named: a name that no
	variable of the copy or the caller, nor anything else, holds. */
	FreshNames* names = nullptr;
	/** Names bound while renaming, with what each hid, so leaving a scope
	unbinds them and a later reference keeps the outer variable. */
	std::vector<std::pair<std::string, VariableDeclaration*>> bound_names;

public:
	/** Returns the name of the variable holding the result, empty when the
	function returns nothing.  Arguments and results holding arrays are
	copied as the copies say.  With a record, what the caller's body names
	is read from it. */
	std::string apply(Stage&, FreshNames&, Detail::ArrayCopies&, FunctionDeclaration& caller, Block&, NodeList<Statement>::iterator, FunctionCall&, BodyRecord* = nullptr);

private:
	using TraversingVisitor::visit;
	void visit(NodePtr<Expression>&) override;
	void visit(Block&) override;
	void visit(VariableReference&) override;
	void visit(FunctionCall&) override;
	void visit(VariableDeclaration&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;

	void bind(const std::string&, VariableDeclaration&);
	void unbind_to(std::size_t);
	void reference(const std::string&);
	bool is_referenced(const std::string&) const;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
