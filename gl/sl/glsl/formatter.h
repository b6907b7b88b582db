#ifndef QOR_GL_SL_GLSL_FORMATTER_H
#define QOR_GL_SL_GLSL_FORMATTER_H

#include <string>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Writes one compiled stage as GLSL source text, with line directives that
keep the driver's messages pointing at the original source lines.  A
formatter serves one call of apply. */
class Formatter: private TraversingVisitor
{
private:
	Stage* stage = nullptr;
	std::string formatted;
	int source_index = 0;
	int source_line = 1;
	int indent = 0;
	bool parameter_list = false;
	bool omit_builtin = false;
	bool omit_next_dot = false;
	bool module_text = false;

public:
	/** A module's text, which is compiled again later, keeps the language's
	own in and out at every GLSL version: only a driver reads attribute and
	varying. */
	explicit Formatter(bool module_text = false): module_text(module_text) { }

	/** The whole stage as GLSL text. */
	std::string apply(Stage&);

private:
	using TraversingVisitor::visit;
	void append(const std::string&);
	void append_uncounted(const std::string&);
	void set_source(int source, int line);
	void visit_expression(Expression&, const Expression& outer, bool right);
	bool needs_parentheses(const Expression&, const Expression& outer, bool right) const;
	void write_indent(int level);
	void write_header();
	std::string get_interface(const VariableDeclaration&) const;
	static std::string get_type_name(const VariableDeclaration&);
	bool write_split_per_vertex_output(const VariableDeclaration&);
	void write_layout(const VariableDeclaration&);

	void visit(Block&) override;
	void visit(Literal&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(ExpressionStatement&) override;
	void visit(Import&) override;
	void visit(Precision&) override;
	void visit(Layout&) override;
	void visit(InterfaceLayout&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Passthrough&) override;
	void visit(Return&) override;
	void visit(Jump&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
