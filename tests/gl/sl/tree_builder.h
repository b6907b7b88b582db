#ifndef QOR_TESTS_GL_SL_TREE_BUILDER_H
#define QOR_TESTS_GL_SL_TREE_BUILDER_H

#include <string>
#include <utility>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"

/* Small syntax trees written by hand, shaped as the front end and the
resolvers leave them: operator rows, types and links set. */
namespace Qor {
namespace GL {
namespace SL {
namespace Tree {

using ExprPtr = NodePtr<Expression>;
using StmtPtr = NodePtr<Statement>;

template<typename T>
ExprPtr as_expr(NodePtr<T>&& p) { return ExprPtr(std::unique_ptr<T>(std::move(p))); }
template<typename T>
StmtPtr as_stmt(NodePtr<T>&& p) { return StmtPtr(std::unique_ptr<T>(std::move(p))); }

/** The built-in types a test needs, linked like resolved declarations. */
struct Types
{
	BasicTypeDeclaration bool_type, int_type, uint_type, float_type, vec2, vec3, vec4, uvec2, mat4, void_type;
	ImageTypeDeclaration sampler1D, sampler2D, sampler2DShadow, sampler2DArray, samplerCube, sampler3D, image2D;

	Types();

	/** The type of that name; std::out_of_range when there is none. */
	TypeDeclaration& get(const std::string& name);
};

ExprPtr ref(const std::string& name, VariableDeclaration* declaration = nullptr, TypeDeclaration* type = nullptr);
ExprPtr lit(const std::string& token, TypeDeclaration* type = nullptr);
ExprPtr binary(const std::string& op, ExprPtr left, ExprPtr right);
ExprPtr subscript(ExprPtr left, ExprPtr index);
ExprPtr prefix(const std::string& op, ExprPtr operand);
ExprPtr postfix(const std::string& op, ExprPtr operand);
ExprPtr assign(const std::string& op, ExprPtr target, ExprPtr value);
ExprPtr ternary(ExprPtr condition, ExprPtr true_expr, ExprPtr false_expr);
ExprPtr member(ExprPtr left, const std::string& name);
ExprPtr swizzle(ExprPtr left, const std::string& letters);

NodePtr<FunctionCall> call_node(const std::string& name, FunctionDeclaration* declaration = nullptr, TypeDeclaration* type = nullptr);

template<typename... Args>
ExprPtr call(const std::string& name, FunctionDeclaration* declaration, TypeDeclaration* type, Args&&... args)
{
	NodePtr<FunctionCall> c = call_node(name, declaration, type);
	(c->arguments.push_back(std::forward<Args>(args)), ...);
	return as_expr(std::move(c));
}

StmtPtr statement(ExprPtr, int source = 0, int line = 1);
StmtPtr ret(ExprPtr = nullptr, int source = 0, int line = 1);
StmtPtr jump(const std::string& keyword, int source = 0, int line = 1);

/** A declaration of a resolved type; set_* fields after. */
NodePtr<VariableDeclaration> variable(TypeDeclaration& type, const std::string& name, const std::string& interface = std::string(), int source = 0, int line = 1);
NodePtr<Layout> layout(const std::string& name, int value);
NodePtr<Layout> layout(const std::string& name);

/** A definition (or prototype) with a braced body. */
NodePtr<FunctionDeclaration> function(TypeDeclaration& return_type, const std::string& name, bool definition = true, int source = 0, int line = 1);

template<typename T>
T* append(Block& block, NodePtr<T>&& node)
{
	T* raw = node.get();
	block.body.push_back(as_stmt(std::move(node)));
	return raw;
}

/** The first statement of a type in the block, or null. */
template<typename T>
T* find(Block& block)
{
	for(NodePtr<Statement>& s: block.body)
		if(T* t = dynamic_cast<T*>(s.get()))
			return t;
	return nullptr;
}

} // namespace Tree
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
