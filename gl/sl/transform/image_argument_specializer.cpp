/*
 * Turns calls that pass a uniform image of a format into calls of a copy of the function that
 * names the uniform itself. A run of apply walks the whole stage and changes at most one argument
 * of each call, clearing the call's declaration, so the stage must be resolved and apply run again
 * until it returns false. Copies are remembered across runs by function, parameter, image and
 * index, so calls alike in these share one. The same walk counts the calls that stay with a
 * specialised original, and remove_uncalled goes by those counts.
 */
#include "gl/sl/transform/image_argument_specializer.h"
#include <cstring>
#include <utility>
#include <vector>
#include "core/format.h"
#include "gl/sl/fresh_names.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/constant_folder.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// Both markers are negative because get_copy keeps a constant index only when it is zero or more,
// so neither can equal a real index in a Key.
const long long NO_INDEX = -1;
const long long PASSED_INDEX = -2;

/** Renames variables of a function and the references to them, so that a
copy made meanwhile tells them from others of the name. */
class DeclarationRenamer: public TraversingVisitor
{
public:
	// The second of each pair is the name to take; after a swap it is the old name, so a second
	// apply undoes the first.
	std::vector<std::pair<VariableDeclaration*, std::string>> names;

	/** Swaps the names given with those the variables hold. */
	void apply(FunctionDeclaration& func)
	{
		// The references go first, while each pair still holds the new name; after the swap they
		// would be given the old one.
		func.visit(*this);
		for(auto& n: names)
			std::swap(n.first->name, n.second);
	}

	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override
	{
		// Matching goes by declaration, so a reference to another variable of the same name is
		// left alone.
		for(const auto& n: names)
			if(ref.declaration==n.first)
				ref.name = n.second;
	}
};

/** Finds the variables of a function that hold a name. */
class NameFinder: public TraversingVisitor
{
public:
	const std::string* name = nullptr;
	std::vector<VariableDeclaration*> found;

	using TraversingVisitor::visit;
	void visit(VariableDeclaration& var) override
	{
		if(var.name==*name)
			found.push_back(&var);
		TraversingVisitor::visit(var);
	}
};

/** Puts an expression in the place of each reference of a name. */
class ParameterReplacer: public TraversingVisitor
{
public:
	const std::string* name = nullptr;
	const Expression* replacement = nullptr;

	using TraversingVisitor::visit;
	void visit(NodePtr<Expression>& expr) override
	{
		// Matching goes by name here, which is why get_copy first gives the parameter a marker
		// name. Each place gets its own clone, as one node cannot stand in several.
		auto* ref = dynamic_cast<VariableReference*>(expr.get());
		if(ref && ref->name==*name)
			expr = NodePtr<Expression>(static_cast<Expression*>(replacement->clone()));
		else
			TraversingVisitor::visit(expr);
	}
};

NodePtr<Expression> make_image_reference(const std::string& name)
{
	// Only the name is set; the declaration is found when the stage is resolved again.
	auto* ref = new VariableReference;
	ref->name = name;
	return NodePtr<Expression>(ref);
}

NodePtr<Expression> make_image_subscript(const std::string& array, NodePtr<Expression> index)
{
	auto* sub = new BinaryExpression;
	sub->oper = &Operator::get_operator("[", Operator::BINARY);
	sub->left = make_image_reference(array);
	sub->right = std::move(index);
	return NodePtr<Expression>(sub);
}

/** The value of a constant expression of literals and constants, or empty:
unoptimised, a constant index is not yet a literal. */
Variant evaluate_constant(const Expression* expr)
{
	if(const auto* literal = leaf_cast<Literal>(expr))
		return literal->value;
	if(const auto* ref = dynamic_cast<const VariableReference*>(expr))
	{
		// A specialisation constant has no value before it is specialised.
		const VariableDeclaration* var = ref->declaration;
		if(var && var->constant && var->init_expression && !has_layout_qualifier(var->layout.get(), "constant_id"))
			return evaluate_constant(var->init_expression.get());
	}
	else if(const auto* unary = dynamic_cast<const UnaryExpression*>(expr); unary && unary->oper)
	{
		Variant value = evaluate_constant(unary->expression.get());
		if(!value.empty())
			return ConstantFolder::fold_unary(unary->oper->token, value);
	}
	else if(const auto* binary = dynamic_cast<const BinaryExpression*>(expr); binary && binary->oper && !dynamic_cast<const Assignment*>(expr))
	{
		// With const int N = 2, the index N+1 takes 2 from N's initialiser and 1 from the literal,
		// and folds to 3. One empty side leaves the whole empty.
		Variant left = evaluate_constant(binary->left.get());
		Variant right = (left.empty() ? Variant() : evaluate_constant(binary->right.get()));
		if(!right.empty())
			return ConstantFolder::fold_binary(binary->oper->token, left, right);
	}
	return Variant();
}

bool is_image_subscript(const Expression* expr)
{
	auto* binary = dynamic_cast<const BinaryExpression*>(expr);
	return binary && binary->oper && !std::strcmp(binary->oper->token, "[");
}

}

bool ImageArgumentSpecializer::has_format_images(const Stage& s)
{
	for(const NodePtr<Statement>& st: s.content.body)
		if(auto* image = dynamic_cast<const ImageTypeDeclaration*>(st.get()))
			if(image->base_image && !image->sampled)
				return true;
	return false;
}

bool ImageArgumentSpecializer::apply(Stage& s)
{
	// The stage pointer stays null until a stage with such images is met, so a stage without them
	// costs only this scan, and later runs skip it.
	if(!stage && !has_format_images(s))
		return false;
	stage = &s;
	changed = false;
	for(auto& c: remaining_calls)
		c.second = 0;
	s.content.visit(*this);
	return changed;
}

bool ImageArgumentSpecializer::remove_uncalled(Stage& s)
{
	// An entry made in the middle of a run misses the calls walked before it, so the counts are
	// complete only after a run that changed nothing.
	NodeSet uncalled;
	for(const auto& c: remaining_calls)
		if(!c.second)
			uncalled.insert(c.first);
	if(uncalled.empty())
		return false;
	// Prototypes go with their definitions.
	for(const NodePtr<Statement>& st: s.content.body)
		if(auto* func = dynamic_cast<FunctionDeclaration*>(st.get()))
			if(func->definition && uncalled.count(func->definition))
				uncalled.insert(func);
	NodeRemover().apply(s, uncalled);
	for(auto i=remaining_calls.begin(); i!=remaining_calls.end(); )
		i = (i->second ? std::next(i) : remaining_calls.erase(i));
	return true;
}

void ImageArgumentSpecializer::visit(FunctionCall& call)
{
	// Calls nested in the arguments are handled first, before an argument of this call is moved or
	// erased.
	TraversingVisitor::visit(call);
	FunctionDeclaration* def = (call.declaration && !call.constructor ? call.declaration->definition : nullptr);
	if(!def || is_bare_prototype(*def))
		return;

	for(std::size_t i=0; (i<call.arguments.size() && i<def->parameters.size()); ++i)
	{
		Expression* arg = call.arguments[i].get();
		const ImageTypeDeclaration* image = as_image_type(arg->type);
		// A parameter whose type is already the argument's needs no copy.
		if(!image || !image->base_image || image->sampled || def->parameters[i]->type_declaration==arg->type)
			continue;

		Expression* index = nullptr;
		if(is_image_subscript(arg))
		{
			index = static_cast<BinaryExpression*>(arg)->right.get();
			arg = static_cast<BinaryExpression*>(arg)->left.get();
		}
		// An image that is the caller's own parameter is passed over for now. If f(p) calls g(p)
		// and is itself called with the uniform u, the copy of f calls g(u), which a later run
		// specialises.
		auto* ref = dynamic_cast<VariableReference*>(arg);
		if(!ref || !ref->declaration || ref->declaration->interface!="uniform")
			continue;

		FunctionDeclaration& copy = get_copy(*def, i, *ref->declaration, index);
		NodePtr<Expression> passed_index;
		// An equal parameter count means that the copy takes the index in the image's place:
		// f(imgs[i], x) passes (i, x), while f(imgs[2], x) passes only (x). The index must be
		// moved out before the argument is erased.
		if(copy.parameters.size()==def->parameters.size())
			passed_index = std::move(static_cast<BinaryExpression*>(call.arguments[i].get())->right);
		call.arguments.erase(call.arguments.begin()+i);
		if(passed_index)
			call.arguments.insert(call.arguments.begin()+i, std::move(passed_index));
		call.name = copy.name;
		// Without a declaration the call is skipped until it is resolved to the copy; a further
		// image argument is then matched against the copy's parameters.
		call.declaration = nullptr;
		changed = true;
		return;
	}
	// Reached only when no argument was replaced, so the call still needs the original. Functions
	// that were never specialised have no entry and are not counted.
	auto i = remaining_calls.find(def);
	if(i!=remaining_calls.end())
		++i->second;
}

FunctionDeclaration& ImageArgumentSpecializer::get_copy(FunctionDeclaration& def, std::size_t param_index, VariableDeclaration& image, const Expression* index)
{
	long long literal_index = NO_INDEX;
	if(index)
	{
		// An index is taken as passed unless it evaluates to an int of zero or more or to an
		// unsigned; a negative constant stays passed too.
		literal_index = PASSED_INDEX;
		Variant value = evaluate_constant(index);
		if(value.check_type<int>() && value.value<int>()>=0)
			literal_index = value.value<int>();
		else if(value.check_type<unsigned>())
			literal_index = value.value<unsigned>();
	}

	Key key(&def, param_index, &image, literal_index);
	auto i = copies.find(key);
	if(i!=copies.end())
		return *i->second;
	// The original's calls are counted from here on.
	remaining_calls.try_emplace(&def, 0);

	FreshNames names(*stage);
	VariableDeclaration& param = *def.parameters[param_index];
	std::string marker = names.get(param.name+"_image");
	// What the copy names the image for must hide it nowhere.
	DeclarationRenamer renamer;
	// Under the marker name, the replacer cannot take a local that hides the parameter for the
	// parameter itself.
	renamer.names.emplace_back(&param, marker);
	NameFinder finder;
	finder.name = &image.name;
	def.visit(finder);
	// The parameter may hold the image's name too, but it already has its marker and must not be
	// listed twice.
	for(VariableDeclaration* var: finder.found)
		if(var!=&param)
			renamer.names.emplace_back(var, names.get(var->name));
	// The original carries the new names only while it is cloned; the second call gives it back
	// its own.
	renamer.apply(def);
	auto* copy = def.clone();
	renamer.apply(def);

	copy->name = names.get(format("%s_%s", def.name, image.name));
	copy->signature.clear();
	NodePtr<Expression> replacement;
	if(literal_index==PASSED_INDEX)
	{
		// The parameter becomes the index.
		VariableDeclaration& index_param = *copy->parameters[param_index];
		index_param.type = "int";
		index_param.type_declaration = nullptr;
		index_param.name = names.get(param.name+"_index");
		// These came with the image parameter and do not belong to an int.
		index_param.readonly = index_param.writeonly = false;
		index_param.precision.clear();
		replacement = make_image_subscript(image.name, make_image_reference(index_param.name));
	}
	else
	{
		// Having one parameter fewer than the original tells the caller that no index is to be
		// passed.
		copy->parameters.erase(copy->parameters.begin()+param_index);
		if(literal_index==NO_INDEX)
			replacement = make_image_reference(image.name);
		else
		{
			auto* literal = new Literal;
			literal->token = format("%d", static_cast<int>(literal_index));
			// The literal is an int even for an unsigned index, so imgs[2u] and imgs[2] have the
			// same key and share a copy.
			literal->value = static_cast<int>(literal_index);
			replacement = make_image_subscript(image.name, NodePtr<Expression>(literal));
		}
	}
	ParameterReplacer replacer;
	replacer.name = &marker;
	replacer.replacement = replacement.get();
	copy->body.visit(replacer);

	/* Beside the original's first declaration, a prototype where that is
	one: a caller may come between the prototype and the definition. */
	NodeList<Statement>& body = stage->content.body;
	// New nodes go in before the one the loop stands on, so the loop does not meet them. Only the
	// first prototype gets a counterpart.
	bool declared = false;
	for(auto j=body.begin(); j!=body.end(); ++j)
	{
		auto* func = dynamic_cast<FunctionDeclaration*>(j->get());
		if(func==&def)
		{
			body.emplace(j, copy);
			break;
		}
		else if(func && func->definition==&def && !declared)
		{
			declared = true;
			auto* proto = copy->clone();
			// An emptied body and no definition make the clone a prototype, to be linked when the
			// stage is resolved.
			proto->definition = nullptr;
			proto->body.body.clear();
			body.emplace(j, proto);
		}
	}
	copies[key] = copy;
	return *copy;
}

} // namespace SL
} // namespace GL
} // namespace Qor
