/*
 * Makes syntax tree nodes for tests without running the parser or the resolvers. Types holds
 * linked built-in types; the expression functions take ownership of their operands and return a
 * new owner, so calls nest into whole trees. Statement and declaration functions return nodes
 * ready for append(). Links to declarations and types are plain pointers, so what they point to
 * must outlive the tree.
 */
#include "tests/gl/sl/tree_builder.h"
#include <cctype>
#include <initializer_list>
#include <stdexcept>

namespace Qor {
namespace GL {
namespace SL {
namespace Tree {

namespace {

// What size holds depends on the kind: scalars keep the default 32, vectors pass their component
// count, and the matrix packs two counts into one number.
void make_basic(BasicTypeDeclaration& t, const char* name, BasicTypeDeclaration::Kind kind, TypeDeclaration* base = nullptr, unsigned size = 32)
{
	t.name = name;
	t.kind = kind;
	t.base_type = base;
	t.size = size;
	t.source = -1;
}

void make_image(ImageTypeDeclaration& t, const char* name, ImageTypeDeclaration::Dimensions d, TypeDeclaration& base)
{
	t.name = name;
	t.dimensions = d;
	t.sampled = true;
	t.base_type = &base;
	t.source = -1;
}

// The operator table is searched by token and position together, since a token such as "-" or "++"
// can have more than one row.
ExprPtr unary(const std::string& op, Operator::Type type, ExprPtr operand)
{
	NodePtr<UnaryExpression> u(new UnaryExpression);
	u->oper = &Operator::get_operator(op, type);
	u->expression = std::move(operand);
	return as_expr(std::move(u));
}

} // namespace

// The base type links point at members of this same object, so a copied or moved Types would still
// refer to the old one.
Types::Types()
{
	make_basic(bool_type, "bool", BasicTypeDeclaration::BOOL);
	make_basic(int_type, "int", BasicTypeDeclaration::INT);
	make_basic(uint_type, "uint", BasicTypeDeclaration::INT);
	uint_type.sign = false;
	make_basic(float_type, "float", BasicTypeDeclaration::FLOAT);
	make_basic(vec2, "vec2", BasicTypeDeclaration::VECTOR, &float_type, 2);
	make_basic(vec3, "vec3", BasicTypeDeclaration::VECTOR, &float_type, 3);
	make_basic(vec4, "vec4", BasicTypeDeclaration::VECTOR, &float_type, 4);
	make_basic(uvec2, "uvec2", BasicTypeDeclaration::VECTOR, &uint_type, 2);
	// One count is in the low 16 bits and the other in the high 16 bits: 4|(4<<16) is 262148. The
	// base type is the vec4 column.
	make_basic(mat4, "mat4", BasicTypeDeclaration::MATRIX, &vec4, 4|(4<<16));
	make_basic(void_type, "void", BasicTypeDeclaration::VOID);
	make_image(sampler1D, "sampler1D", ImageTypeDeclaration::ONE, float_type);
	make_image(sampler2D, "sampler2D", ImageTypeDeclaration::TWO, float_type);
	make_image(sampler2DShadow, "sampler2DShadow", ImageTypeDeclaration::TWO, float_type);
	sampler2DShadow.shadow = true;
	make_image(sampler2DArray, "sampler2DArray", ImageTypeDeclaration::TWO, float_type);
	sampler2DArray.array = true;
	make_image(samplerCube, "samplerCube", ImageTypeDeclaration::CUBE, float_type);
	make_image(sampler3D, "sampler3D", ImageTypeDeclaration::THREE, float_type);
	make_image(image2D, "image2D", ImageTypeDeclaration::TWO, float_type);
	image2D.sampled = false;
}

// Compares names one by one; a type added to the struct is found only if it is also added to this
// list.
TypeDeclaration& Types::get(const std::string& name)
{
	for(TypeDeclaration* t: std::initializer_list<TypeDeclaration*>{ &bool_type, &int_type, &uint_type, &float_type, &vec2, &vec3, &vec4, &uvec2, &mat4,
		&void_type, &sampler1D, &sampler2D, &sampler2DShadow, &sampler2DArray, &samplerCube, &sampler3D, &image2D })
		if(t->name==name)
			return *t;
	throw std::out_of_range(name);
}

ExprPtr ref(const std::string& name, VariableDeclaration* declaration, TypeDeclaration* type)
{
	NodePtr<VariableReference> r(new VariableReference);
	r->name = name;
	r->declaration = declaration;
	// A type given by the caller wins; otherwise the declaration's type is used. With neither, the
	// type stays null.
	r->type = (type || !declaration ? type : declaration->type_declaration);
	return as_expr(std::move(r));
}

// The spelling decides the type of the stored value: "0.5" and "1e3" become float, "7u" unsigned,
// "7" int and "true" bool. The token must not be empty, because its last character is read. The
// type link is whatever the caller passes and isn't derived from the value.
ExprPtr lit(const std::string& token, TypeDeclaration* type)
{
	NodePtr<Literal> l(new Literal);
	l->token = token;
	if(token=="true" || token=="false")
		l->value = (token=="true");
	else if(token.find_first_of(".eE")!=std::string::npos)
		l->value = std::stof(token);
	else if(token.back()=='u')
		l->value = static_cast<unsigned>(std::stoul(token));
	else
		l->value = std::stoi(token);
	l->type = type;
	return as_expr(std::move(l));
}

ExprPtr binary(const std::string& op, ExprPtr left, ExprPtr right)
{
	NodePtr<BinaryExpression> b(new BinaryExpression);
	b->oper = &Operator::get_operator(op, Operator::BINARY);
	// Read before left is moved from. No promotion is worked out: the result simply gets the left
	// operand's type.
	b->type = left->type;
	b->left = std::move(left);
	b->right = std::move(right);
	return as_expr(std::move(b));
}

ExprPtr subscript(ExprPtr left, ExprPtr index)
{
	return binary("[", std::move(left), std::move(index));
}

ExprPtr prefix(const std::string& op, ExprPtr operand)
{
	return unary(op, Operator::PREFIX, std::move(operand));
}

ExprPtr postfix(const std::string& op, ExprPtr operand)
{
	return unary(op, Operator::POSTFIX, std::move(operand));
}

// The target's declaration is filled in only when the target is a plain variable reference. For a
// member or swizzle, such as gl_Position.x, it is left as the node's constructor set it.
ExprPtr assign(const std::string& op, ExprPtr target, ExprPtr value)
{
	NodePtr<Assignment> a(new Assignment);
	a->oper = &Operator::get_operator(op, Operator::BINARY);
	if(VariableReference* r = dynamic_cast<VariableReference*>(target.get()))
		a->target.declaration = r->declaration;
	a->type = target->type;
	a->left = std::move(target);
	a->right = std::move(value);
	return as_expr(std::move(a));
}

// No type is set here; a test that needs one sets it on the node.
ExprPtr ternary(ExprPtr condition, ExprPtr true_expr, ExprPtr false_expr)
{
	NodePtr<TernaryExpression> t(new TernaryExpression);
	t->oper = &Operator::get_operator("?", Operator::TERNARY);
	t->condition = std::move(condition);
	t->true_expr = std::move(true_expr);
	t->false_expr = std::move(false_expr);
	return as_expr(std::move(t));
}

// Only the member's name is stored; neither its declaration nor its type is looked up.
ExprPtr member(ExprPtr left, const std::string& name)
{
	NodePtr<MemberAccess> m(new MemberAccess);
	m->oper = &Operator::get_operator(".", Operator::POSTFIX);
	m->left = std::move(left);
	m->member = name;
	return as_expr(std::move(m));
}

ExprPtr swizzle(ExprPtr left, const std::string& letters)
{
	NodePtr<Swizzle> s(new Swizzle);
	s->oper = &Operator::get_operator(".", Operator::POSTFIX);
	s->left = std::move(left);
	s->component_group = letters;
	s->count = letters.size();
	// Each letter becomes its index in "xyzw", so "xw" gives components 0 and 3. At most four are
	// written, and other spellings such as "rgb" have no index here.
	for(unsigned i=0; i<letters.size() && i<4; ++i)
		s->components[i] = std::string("xyzw").find(letters[i]);
	return as_expr(std::move(s));
}

// Returns the concrete node rather than an ExprPtr, so that call() can still push arguments before
// converting it.
NodePtr<FunctionCall> call_node(const std::string& name, FunctionDeclaration* declaration, TypeDeclaration* type)
{
	NodePtr<FunctionCall> c(new FunctionCall);
	c->oper = &Operator::get_operator("(", Operator::POSTFIX);
	c->name = name;
	c->declaration = declaration;
	c->type = type;
	return c;
}

StmtPtr statement(ExprPtr e, int source, int line)
{
	NodePtr<ExpressionStatement> s(new ExpressionStatement);
	s->expression = std::move(e);
	s->source = source;
	s->line = line;
	return as_stmt(std::move(s));
}

// A null expression makes a plain "return;".
StmtPtr ret(ExprPtr e, int source, int line)
{
	NodePtr<Return> r(new Return);
	r->expression = std::move(e);
	r->source = source;
	r->line = line;
	return as_stmt(std::move(r));
}

StmtPtr jump(const std::string& keyword, int source, int line)
{
	NodePtr<Jump> j(new Jump);
	j->keyword = keyword;
	j->source = source;
	j->line = line;
	return as_stmt(std::move(j));
}

// The type is stored twice, as a name for printing and as a link for the passes; both come from
// the same declaration and so agree.
NodePtr<VariableDeclaration> variable(TypeDeclaration& type, const std::string& name, const std::string& interface, int source, int line)
{
	NodePtr<VariableDeclaration> v(new VariableDeclaration);
	v->type = type.name;
	v->type_declaration = &type;
	v->name = name;
	v->interface = interface;
	v->source = source;
	v->line = line;
	return v;
}

NodePtr<Layout> layout(const std::string& name, int value)
{
	NodePtr<Layout> l(new Layout);
	l->qualifiers.push_back({ name, true, value });
	return l;
}

// For qualifiers without a number, such as row_major; has_value is false and the 0 is just a
// filler.
NodePtr<Layout> layout(const std::string& name)
{
	NodePtr<Layout> l(new Layout);
	l->qualifiers.push_back({ name, false, 0 });
	return l;
}

NodePtr<FunctionDeclaration> function(TypeDeclaration& return_type, const std::string& name, bool definition, int source, int line)
{
	NodePtr<FunctionDeclaration> f(new FunctionDeclaration);
	f->return_type = return_type.name;
	f->return_type_declaration = &return_type;
	f->name = name;
	f->body.use_braces = true;
	// A definition points to itself, while a prototype has a null link. The node stays at the same
	// address when its owner is moved, so the pointer remains valid.
	f->definition = (definition ? f.get() : nullptr);
	f->source = source;
	f->line = line;
	return f;
}

} // namespace Tree
} // namespace SL
} // namespace GL
} // namespace Qor
