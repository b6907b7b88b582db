#include "core/exceptions.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/errors.h"
#include "gl/sl/operator.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_generator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

std::uint32_t SpirVGenerator::get_storage_class(Id pointer_type_id) const
{
	for(const auto& entry: pointer_type_ids)
		if(entry.second==pointer_type_id)
			return entry.first.second;
	throw internal_error("could not find storage class");
}

SpirVGenerator::Id SpirVGenerator::get_expression_type_id(Expression& expr)
{
	// Array types are made per variable, so they come from the declaration.
	BasicTypeDeclaration* basic = as_basic_type(expr.type);
	if(basic && basic->kind==BasicTypeDeclaration::ARRAY)
	{
		if(VariableReference* ref = leaf_cast<VariableReference>(&expr))
			if(ref->declaration)
				return get_variable_type_id(*ref->declaration);
		if(MemberAccess* access = leaf_cast<MemberAccess>(&expr))
			if(access->declaration)
				return get_variable_type_id(*access->declaration);
		// A choice between arrays has the type of its first branch; the other is copied to it.
		if(TernaryExpression* ternary = leaf_cast<TernaryExpression>(&expr))
			return get_expression_type_id(*ternary->true_expr);
		throw internal_error("array value without a declaration");
	}
	if(!expr.type)
		throw internal_error("expression without type");
	return lookup(*expr.type).first;
}

void SpirVGenerator::visit(Block& block)
{
	for(const auto& statement: block.body)
	{
		// In a body, what follows a return, discard, break or continue never runs.
		if(current_function && !writer.has_open_block())
			break;
		statement->visit(*this);
	}
}

void SpirVGenerator::visit(ExpressionStatement& statement)
{
	statement.expression->visit(*this);
}

SpirVGenerator::Id SpirVGenerator::load_variable(VariableDeclaration& var)
{
	auto i = variable_values.find(&var);
	if(i!=variable_values.end() && i->second)
		return i->second;

	const auto& declared = lookup(var);
	Id type_id = get_variable_type_id(var);
	Id id = new_id();
	variable_values[&var] = id;
	writer.begin_op(content.function_body, OpLoad, 4);
	writer.write(type_id);
	writer.write(id);
	writer.write(declared.first);
	writer.end_op(OpLoad);
	return id;
}

void SpirVGenerator::visit(VariableReference& ref)
{
	VariableDeclaration* var = ref.declaration;
	if(!var)
		throw internal_error("unresolved variable reference");

	if(constant_expression && !var->constant)
		throw internal_error("reference to non-constant variable in constant context");
	if(var->constant && computed_constants.count(var))
		return generate_computed_constant(*var);
	if(var->constant)
	{
		r_expression_result_id = lookup(*var).first;
		/* A plain constant composite may not hold a specialised one; in a
		function, a constructor of one is built by an instruction. */
		r_constant_result = (constant_expression || !(specialised_constants.count(var) ||
			get_layout_value(var->layout.get(), "constant_id", -1)>=0));
		return;
	}
	if(!current_function)
		throw internal_error("non-constant context outside a function");
	r_constant_result = false;

	if(composite_access)
	{
		r_expression_result_id = 0;
		if(target_access)
		{
			// The entry stays until the store: the value of an assignment is
			// evaluated after its target and may still read it.
			auto i = variable_values.find(var);
			r_target_cached_id = (i!=variable_values.end() ? i->second : 0);
			r_composite_base = var;
		}
		else
		{
			auto i = variable_values.find(var);
			if(i!=variable_values.end() && i->second)
			{
				r_expression_result_id = i->second;
				r_composite_cached = var;
			}
			else
				r_composite_base = var;
		}
	}
	else
		r_expression_result_id = load_variable(*var);
}

void SpirVGenerator::visit(MemberAccess& access)
{
	if(access.index<0)
		throw internal_error("unresolved member access");
	// Constants hold no extraction outside a specialisation: a member of a constant is its value.
	if(constant_expression && !composite_access && write_folded_constant(access))
		return;
	visit_composite(*access.left, access.index, get_expression_type_id(access));
}

void SpirVGenerator::visit_composite(Expression& operand, Id index, Id result_type_id, Expression* index_expr)
{
	bool outer = composite_access;
	if(!outer)
	{
		r_composite_base = nullptr;
		r_composite_cached = nullptr;
		r_composite_value = nullptr;
		r_composite_base_id = 0;
		r_composite_chain.clear();
	}

	composite_access = true;
	operand.visit(*this);
	composite_access = outer;

	if(!r_composite_base_id)
	{
		if(r_composite_base)
			r_composite_base_id = lookup(*r_composite_base).first;
		else
		{
			r_composite_base_id = r_expression_result_id;
			r_composite_value = &operand;
		}
	}
	// Subscripts run left to right, after the base they select from.
	if(index_expr)
	{
		visit_isolated(*index_expr);
		index = r_expression_result_id|INDEX_ID_BIT;
	}
	r_composite_chain.push_back(index);

	if(outer)
		r_expression_result_id = 0;
	else
	{
		// A subscript may have replaced the base's cached value; read its storage then.
		if(r_composite_cached)
		{
			auto i = variable_values.find(r_composite_cached);
			if(i==variable_values.end() || i->second!=r_composite_base_id)
			{
				r_composite_base = r_composite_cached;
				r_composite_base_id = lookup(*r_composite_base).first;
				r_composite_cached = nullptr;
				r_composite_value = nullptr;
			}
		}
		generate_composite_access(result_type_id);
	}
}

void SpirVGenerator::write_access_chain(Id result_type_id, Id base_id, std::uint32_t storage_class, Id stored_type_id)
{
	if(!stored_type_id)
		stored_type_id = result_type_id;
	if(constant_expression)
		throw internal_error("composite access through pointer in constant context");

	// The index constants take their ids before the pointer type.
	std::vector<Id> operands(2);
	for(Id word: r_composite_chain)
	{
		if(word&INDEX_ID_BIT)
			operands.push_back(word&(INDEX_ID_BIT-1));
		else
			operands.push_back(get_constant_id(get_standard_type_id(BasicTypeDeclaration::INT, 1, true), static_cast<int>(word)));
	}
	operands[0] = get_pointer_type_id(stored_type_id, storage_class);
	operands[1] = base_id;

	if(target_access)
	{
		r_target_pointer_id = 0;
		if(defer_target_chain)
			r_target_pending_chain = std::move(operands);
		else
			r_target_pointer_id = write_access_chain(operands);
		r_target_stored_type_id = stored_type_id;
		r_expression_result_id = 0;
	}
	else
	{
		Id chain_id = write_access_chain(operands);
		r_expression_result_id = new_id();
		writer.write_op(content.function_body, OpLoad, stored_type_id, r_expression_result_id, chain_id);
		r_expression_result_id = copy_logical(r_expression_result_id, stored_type_id, result_type_id);
	}
}

SpirVGenerator::Id SpirVGenerator::write_access_chain(const std::vector<Id>& operands)
{
	Id chain_id = new_id();
	writer.begin_op(content.function_body, OpAccessChain, 2+operands.size());
	writer.write(operands[0]);
	writer.write(chain_id);
	for(std::size_t i=1; i<operands.size(); ++i)
		writer.write(operands[i]);
	writer.end_op(OpAccessChain);
	return chain_id;
}

bool SpirVGenerator::get_literal_indices(std::vector<Id>& literals) const
{
	for(Id word: r_composite_chain)
	{
		if(!(word&INDEX_ID_BIT))
		{
			literals.push_back(word);
			continue;
		}
		Id index_id = word&(INDEX_ID_BIT-1);
		auto i = constant_ids.begin();
		for(; i!=constant_ids.end(); ++i)
			if(i->second==index_id)
				break;
		if(i==constant_ids.end())
			return false;
		literals.push_back(i->first.value);
	}
	return true;
}

SpirVGenerator::Id SpirVGenerator::copy_logical(Id value, Id from_type_id, Id to_type_id)
{
	if(from_type_id==to_type_id)
		return value;
	return write_expression(OpCopyLogical, to_type_id, value);
}

void SpirVGenerator::generate_composite_access(Id result_type_id)
{
	if(r_composite_base)
	{
		if(constant_expression)
			throw internal_error("composite access through pointer in constant context");
		std::uint32_t storage = get_storage_class(lookup(*r_composite_base).second);
		// A struct reached inside a block is stored in that block's layout.
		Id stored_type_id = 0;
		if(r_composite_base->block_declaration)
		{
			int rule = MemoryRequirementsCalculator::get_block_rule(*r_composite_base);
			auto i = laid_out_struct_ids.find(TypeKey(result_type_id, rule));
			if(i!=laid_out_struct_ids.end())
				stored_type_id = i->second;
		}
		write_access_chain(result_type_id, r_composite_base_id, storage, stored_type_id);
	}
	else
	{
		if(target_access)
			throw internal_error("assignment to temporary composite");

		std::vector<Id> literals;
		if(!get_literal_indices(literals))
			return generate_dynamic_extract(result_type_id);

		r_expression_result_id = begin_expression(OpCompositeExtract, result_type_id, 1+literals.size());
		writer.write(r_composite_base_id);
		for(Id l: literals)
			writer.write(l);
		end_expression(OpCompositeExtract);
	}
	r_constant_result = false;
}

void SpirVGenerator::generate_dynamic_extract(Id result_type_id)
{
	if(constant_expression || !current_function)
		throw internal_error("dynamic index in constant context");

	// A cached value still sits in its variable's storage.
	if(r_composite_cached)
	{
		const auto& declared = lookup(*r_composite_cached);
		for(const auto& entry: pointer_type_ids)
			if(entry.second==declared.second)
			{
				write_access_chain(result_type_id, declared.first, entry.first.second);
				r_constant_result = false;
				return;
			}
	}

	if(!r_composite_value)
		throw internal_error("dynamic index without a base value");
	Id value_type_id = get_expression_type_id(*r_composite_value);
	BasicTypeDeclaration* basic = as_basic_type(r_composite_value->type);
	if(basic && basic->kind==BasicTypeDeclaration::VECTOR && r_composite_chain.size()==1)
	{
		r_expression_result_id = write_expression(OpVectorExtractDynamic, result_type_id,
			r_composite_base_id, r_composite_chain.front()&(INDEX_ID_BIT-1));
	}
	else
	{
		// Anything else is put into a variable of its own and indexed there.
		Id pointer_type_id = get_pointer_type_id(value_type_id, StorageClassFunction);
		Id var_id = new_id();
		writer.write_op(content.locals, OpVariable, pointer_type_id, var_id, StorageClassFunction);
		writer.write_op(content.function_body, OpStore, var_id, r_composite_base_id);
		write_access_chain(result_type_id, var_id, StorageClassFunction);
	}
	r_constant_result = false;
}

void SpirVGenerator::visit(Swizzle& swizzle)
{
	if(constant_expression && !composite_access && write_folded_constant(swizzle))
		return;
	Expression& operand = *swizzle.left;
	Id type_id = lookup(*swizzle.type).first;
	if(swizzle.count==1)
	{
		visit_composite(operand, swizzle.components[0], type_id);
		r_constant_result = false;
		return;
	}

	if(composite_access)
		visit_isolated(operand);
	else
		operand.visit(*this);
	Id value = r_expression_result_id;
	r_expression_result_id = begin_expression(OpVectorShuffle, type_id, 2+swizzle.count);
	writer.write(value);
	writer.write(value);
	for(unsigned i=0; i<swizzle.count; ++i)
		writer.write(swizzle.components[i]);
	end_expression(OpVectorShuffle);
	r_constant_result = false;
}

void SpirVGenerator::visit(Assignment& assign)
{
	if(composite_access)
		return visit_isolated(assign);

	/* The target is found once and before the value, as the language orders
	them.  Its access chain is formed after the value's loads: Mesa 22.3
	misplaces the store in a loop under a short circuit when the chain is
	formed, or read, before them, and loses it when the target is read
	before a call that has loops of its own.  So a compound assignment's
	value runs before the target is read too: no one can tell, as the order
	normaliser split every one whose value may change what its target
	reads. */
	Target target = resolve_target(*assign.left, true);
	assign.right->visit(*this);
	Id value = r_expression_result_id;
	form_target_chain(target);
	if(assign.oper && std::string(assign.oper->token)!="=")
		value = write_binary(assign, assign.oper->token, load_target(target), value);
	store_target(target, value);
	r_expression_result_id = value;
	r_constant_result = false;
}

SpirVGenerator::Target SpirVGenerator::resolve_target(Expression& expr, bool defer_chain)
{
	Swizzle* swizzle = dynamic_cast<Swizzle*>(&expr);
	if(swizzle && (swizzle->count>1 || dynamic_cast<Swizzle*>(swizzle->left.get())))
	{
		// Some components of a vector: the whole vector is rewritten.
		Target target = resolve_target(*swizzle->left, defer_chain);
		std::vector<unsigned> components;
		for(unsigned i=0; i<swizzle->count; ++i)
		{
			unsigned c = swizzle->components[i];
			components.push_back(target.components.empty() ? c : target.components.at(c));
		}
		if(target.components.empty())
		{
			BasicTypeDeclaration* vector = as_basic_type(swizzle->left->type);
			if(!vector || vector->kind!=BasicTypeDeclaration::VECTOR)
				throw internal_error("swizzle of a non-vector");
			target.vector_size = vector->size;
		}
		target.components = std::move(components);
		target.value_type_id = lookup(*swizzle->type).first;
		return target;
	}

	Target target;
	VariableReference* ref = dynamic_cast<VariableReference*>(&expr);
	if(ref && ref->declaration && !ref->declaration->constant)
	{
		target.variable = ref->declaration;
		target.type_id = get_variable_type_id(*ref->declaration);
	}
	else
	{
		bool saved = target_access;
		bool saved_defer = defer_target_chain;
		target_access = true;
		defer_target_chain = defer_chain;
		r_target_pointer_id = 0;
		r_target_pending_chain.clear();
		r_target_cached_id = 0;
		expr.visit(*this);
		target_access = saved;
		defer_target_chain = saved_defer;
		if(!r_target_pointer_id && r_target_pending_chain.empty())
			throw internal_error("invalid assignment target");
		target.variable = r_composite_base;
		target.pointer_id = r_target_pointer_id;
		target.pending_chain = std::move(r_target_pending_chain);
		r_target_pending_chain.clear();
		target.type_id = get_expression_type_id(expr);
		target.stored_type_id = r_target_stored_type_id;
		r_target_pointer_id = 0;
		if(r_target_cached_id && get_literal_indices(target.cached_indices))
			target.cached_value_id = r_target_cached_id;
	}
	target.value_type_id = target.type_id;
	return target;
}

void SpirVGenerator::form_target_chain(Target& target)
{
	if(target.pending_chain.empty())
		return;
	target.pointer_id = write_access_chain(target.pending_chain);
	target.pending_chain.clear();
}

SpirVGenerator::Id SpirVGenerator::load_target_storage(const Target& target)
{
	// The base's cached value serves while nothing has replaced it since.
	auto cached = (target.cached_value_id ? variable_values.find(target.variable) : variable_values.end());
	if(cached!=variable_values.end() && cached->second==target.cached_value_id)
	{
		Id id = begin_expression(OpCompositeExtract, target.type_id, 1+target.cached_indices.size());
		writer.write(target.cached_value_id);
		for(Id i: target.cached_indices)
			writer.write(i);
		end_expression(OpCompositeExtract);
		return id;
	}
	if(!target.pointer_id)
		return load_variable(*target.variable);
	Id stored_type_id = (target.stored_type_id ? target.stored_type_id : target.type_id);
	Id id = new_id();
	writer.write_op(content.function_body, OpLoad, stored_type_id, id, target.pointer_id);
	return copy_logical(id, stored_type_id, target.type_id);
}

SpirVGenerator::Id SpirVGenerator::load_target(Target& target)
{
	Id whole = load_target_storage(target);
	target.cached_value_id = 0;
	if(target.components.empty())
		return whole;
	if(target.components.size()==1)
	{
		Id id = begin_expression(OpCompositeExtract, target.value_type_id, 2);
		writer.write(whole);
		writer.write(target.components[0]);
		end_expression(OpCompositeExtract);
		return id;
	}
	Id id = begin_expression(OpVectorShuffle, target.value_type_id, 2+target.components.size());
	writer.write(whole);
	writer.write(whole);
	for(unsigned c: target.components)
		writer.write(c);
	end_expression(OpVectorShuffle);
	return id;
}

void SpirVGenerator::store_target(const Target& target, Id value)
{
	Id stored = value;
	if(!target.components.empty())
	{
		Id whole = load_target_storage(target);
		if(target.components.size()==1)
		{
			stored = begin_expression(OpCompositeInsert, target.type_id, 3);
			writer.write(value);
			writer.write(whole);
			writer.write(target.components[0]);
			end_expression(OpCompositeInsert);
		}
		else
		{
			// Component i comes from the value where the target names it, else from the vector.
			unsigned k = target.vector_size;
			stored = begin_expression(OpVectorShuffle, target.type_id, 2+k);
			writer.write(whole);
			writer.write(value);
			for(unsigned i=0; i<k; ++i)
			{
				unsigned component = i;
				for(unsigned j=0; j<target.components.size(); ++j)
					if(target.components[j]==i)
						component = k+j;
				writer.write(component);
			}
			end_expression(OpVectorShuffle);
		}
	}

	if(!target.pointer_id)
	{
		writer.write_op(content.function_body, OpStore, lookup(*target.variable).first, stored);
		variable_values[target.variable] = stored;
		return;
	}
	Id stored_type_id = (target.stored_type_id ? target.stored_type_id : target.type_id);
	writer.write_op(content.function_body, OpStore, target.pointer_id, copy_logical(stored, target.type_id, stored_type_id));
	// A value cached for the base since the target was found no longer holds.
	if(target.variable)
		variable_values.erase(target.variable);
}

} // namespace SL
} // namespace GL
} // namespace Qor
