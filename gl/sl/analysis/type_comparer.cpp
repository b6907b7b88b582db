/*
 * Compares two type trees by structure, so that declarations from different stages, which are
 * separate nodes, can still be found equal. Each comparison dispatches twice: compare() parks the
 * second node in pending and visits the first, begin_visit() keeps that one in first and visits
 * the second, and the second visit then holds both under their real type. The outcome travels in
 * result, which nested comparisons overwrite, so a visit has to end with result describing the
 * whole pair.
 */
#include "gl/sl/analysis/reflect.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// begin_visit() casts on the strength of these values, so each visit method has to pass one of its
// own.
enum NodeKind
{
	LITERAL = 1,
	VARIABLE_REFERENCE,
	UNARY,
	BINARY,
	TERNARY,
	FUNCTION_CALL,
	BASIC_TYPE,
	IMAGE_TYPE,
	STRUCT,
	VARIABLE
};

}

bool TypeComparer::apply(Node& a, Node& b)
{
	first = nullptr;
	return compare(a, b);
}

bool TypeComparer::compare(Node& a, Node& b)
{
	// A node equals itself whatever its kind, even one that has no visit rule here.
	if(&a==&b)
		return result = true;
	pending = &b;
	result = false;
	a.visit(*this);
	// A first node without a rule leaves the second unvisited.
	pending = nullptr;
	return result;
}

template<typename T>
T* TypeComparer::begin_visit(T& node, int kind)
{
	// Clearing pending before visiting the second node sends that visit down the other path below.
	// The null return then makes the outer visit leave at once, which keeps the result the inner
	// one stored.
	if(pending)
	{
		first = &node;
		first_kind = kind;
		Node* second = pending;
		pending = nullptr;
		result = false;
		second->visit(*this);
		return nullptr;
	}
	if(!first || first_kind!=kind)
	{
		result = false;
		return nullptr;
	}
	T* f = static_cast<T*>(first);
	first = nullptr;
	return f;
}

void TypeComparer::visit(Literal& literal)
{
	Literal* f = begin_visit(literal, LITERAL);
	if(!f)
		return;
	if(!f->type || !literal.type || !compare(*f->type, *literal.type))
	{
		result = false;
		return;
	}
	// Two distinct literals match only as ints; others count as different even when their values
	// agree.
	if(!literal.value.check_type<int>())
	{
		result = false;
		return;
	}
	result = f->value.value<int>()==literal.value.value<int>();
}

void TypeComparer::visit(VariableReference& ref)
{
	VariableReference* f = begin_visit(ref, VARIABLE_REFERENCE);
	if(!f)
		return;
	VariableDeclaration* d1 = f->declaration;
	VariableDeclaration* d2 = ref.declaration;
	if(!d1 || !d2 || !d1->constant || !d2->constant || !d1->init_expression || !d2->init_expression)
	{
		result = false;
		return;
	}
	// Constants match by initializer, not by name: N and M both initialized with 4 are equal, but
	// N against a bare 4 is not, as the node kinds differ.
	compare(*d1->init_expression, *d2->init_expression);
}

void TypeComparer::visit(UnaryExpression& unary)
{
	UnaryExpression* f = begin_visit(unary, UNARY);
	if(!f)
		return;
	if(f->oper!=unary.oper)
		result = false;
	else
		compare(*f->expression, *unary.expression);
}

void TypeComparer::visit(BinaryExpression& binary)
{
	BinaryExpression* f = begin_visit(binary, BINARY);
	if(!f)
		return;
	// Operands are compared in order and nothing is evaluated, so N*2 differs from 2*N.
	if(f->oper!=binary.oper)
		result = false;
	else if(compare(*f->left, *binary.left))
		compare(*f->right, *binary.right);
}

void TypeComparer::visit(TernaryExpression& ternary)
{
	TernaryExpression* f = begin_visit(ternary, TERNARY);
	if(!f)
		return;
	if(f->oper!=ternary.oper)
		result = false;
	else if(compare(*f->condition, *ternary.condition) && compare(*f->true_expr, *ternary.true_expr))
		compare(*f->false_expr, *ternary.false_expr);
}

void TypeComparer::visit(FunctionCall& call)
{
	FunctionCall* f = begin_visit(call, FUNCTION_CALL);
	if(!f)
		return;
	if(!f->constructor || !call.constructor || f->name!=call.name || f->arguments.size()!=call.arguments.size())
	{
		result = false;
		return;
	}
	// Without arguments the loop never runs, so equality has to be set beforehand.
	result = true;
	for(std::size_t i=0; (result && i<call.arguments.size()); ++i)
		compare(*f->arguments[i], *call.arguments[i]);
}

void TypeComparer::visit(BasicTypeDeclaration& basic)
{
	BasicTypeDeclaration* f = begin_visit(basic, BASIC_TYPE);
	if(!f)
		return;
	if(f->kind!=basic.kind || f->size!=basic.size || f->sign!=basic.sign)
		result = false;
	else if(!f->base_type || !basic.base_type)
		result = (!f->base_type && !basic.base_type);
	else
		compare(*f->base_type, *basic.base_type);
}

void TypeComparer::visit(ImageTypeDeclaration& image)
{
	ImageTypeDeclaration* f = begin_visit(image, IMAGE_TYPE);
	if(!f)
		return;
	if(f->dimensions!=image.dimensions || f->array!=image.array || f->sampled!=image.sampled ||
		f->shadow!=image.shadow || f->multisample!=image.multisample || f->format!=image.format)
		result = false;
	else if(!f->base_type || !image.base_type)
		result = (!f->base_type && !image.base_type);
	else
		compare(*f->base_type, *image.base_type);
}

void TypeComparer::visit(StructDeclaration& strct)
{
	StructDeclaration* f = begin_visit(strct, STRUCT);
	if(!f)
		return;
	if(f->members.body.size()!=strct.members.body.size())
	{
		result = false;
		return;
	}
	result = true;
	// Member order counts, while the struct's own name does not. The size check above lets j
	// advance without an end test.
	for(auto i=f->members.body.begin(), j=strct.members.body.begin(); (result && i!=f->members.body.end()); ++i, ++j)
		compare(**i, **j);
}

void TypeComparer::visit(VariableDeclaration& var)
{
	VariableDeclaration* f = begin_visit(var, VARIABLE);
	if(!f)
		return;
	if(f->name!=var.name || f->array!=var.array || !f->type_declaration || !var.type_declaration)
	{
		result = false;
		return;
	}
	if(var.array)
	{
		// Two unsized arrays can match, but a sized one never matches an unsized one. For a[4]
		// against a[5] the size literals differ and result is already false on return.
		if(!f->array_size || !var.array_size)
		{
			if(f->array_size || var.array_size)
			{
				result = false;
				return;
			}
		}
		else if(!compare(*f->array_size, *var.array_size))
			return;
	}
	compare(*f->type_declaration, *var.type_declaration);
}

} // namespace SL
} // namespace GL
} // namespace Qor
