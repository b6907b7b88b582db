#include <algorithm>
#include <set>
#include "core/format.h"
#include "core/io/seekable.h"
#include "core/string_utils.h"
#include "datafile/builtin_source.h"
#include "gl/error.h"
#include "gl/resources/resources.h"
#include "gl/sl/errors.h"
#include "gl/sl/analysis/resolve.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/builtins.h"
#include "gl/sl/compiler.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/aggregate_dismantler.h"
#include "gl/sl/transform/array_sizer.h"
#include "gl/sl/transform/body_record.h"
#include "gl/sl/transform/constant_condition_eliminator.h"
#include "gl/sl/transform/constant_folder.h"
#include "gl/sl/transform/constant_id_assigner.h"
#include "gl/sl/transform/constant_specializer.h"
#include "gl/sl/transform/depth_range_converter.h"
#include "gl/sl/transform/evaluation_order_normalizer.h"
#include "gl/sl/transform/expression_inliner.h"
#include "gl/sl/transform/function_inliner.h"
#include "gl/sl/transform/image_argument_specializer.h"
#include "gl/sl/transform/interface_generator.h"
#include "gl/sl/transform/layout_defaulter.h"
#include "gl/sl/transform/location_allocator.h"
#include "gl/sl/transform/potential_interface_collector.h"
#include "gl/sl/transform/precision_converter.h"
#include "gl/sl/transform/qualifier_converter.h"
#include "gl/sl/transform/reserved_name_renamer.h"
#include "gl/sl/transform/struct_organizer.h"
#include "gl/sl/transform/structural_feature_converter.h"
#include "gl/sl/transform/unreachable_code_remover.h"
#include "gl/sl/transform/unused_function_remover.h"
#include "gl/sl/transform/unused_type_remover.h"
#include "gl/sl/transform/unused_variable_remover.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Inputs and outputs are written with in and out from here on; the
combined text of an older version could not be read back. */
const Version UNIFIED_INTERFACE_SYNTAX(1, 30);

/** Collects the partners of a stage's linked variables; cheaper than a cast
per statement. */
class PartnerCollector: public NodeVisitor
{
public:
	std::vector<VariableDeclaration*> partners;

	void visit(VariableDeclaration& var) override
	{
		if(var.linked_declaration)
			partners.push_back(var.linked_declaration);
	}
};

/** The top statements of changed bodies that a pass left as they were, which
the resolvers walk past; sized at once, as most of a body stays. */
StatementSet get_settled_statements(const FunctionScope& functions, const StatementSet& changed)
{
	StatementSet settled;
	std::size_t n = 0;
	for(const FunctionDeclaration* func: functions)
		n += func->body.body.size();
	settled.reserve(n);
	for(const FunctionDeclaration* func: functions)
		for(const NodePtr<Statement>& s: func->body.body)
			if(!changed.count(s.get()))
				settled.insert(s.get());
	return settled;
}

} // namespace

Compiler::Compiler(const Features& f):
	features(f)
{ }

Compiler::~Compiler() = default;

void Compiler::specialize(const std::map<std::string, int>& values)
{
	spec_values = values;
	specialized = true;
}

void Compiler::compile(Mode mode)
{
	if(specialized && mode!=PROGRAM)
		throw invalid_operation("Compiler::compile");
	if(!module)
		clear();

	generate_interfaces();
	// An interface refused there is left out, which the validators would only report again.
	check_all_errors();

	for(Stage& stage: module->stages)
		validate(stage);
	GlobalInterfaceValidator().apply(*module);
	check_all_errors();

	/* The resolves of interface generation left every stage settled; what
	changes a body after them makes the optimiser's first round resolve all. */
	bool settled = true;
	// Every output then evaluates in the order the language sets, whatever
	// a driver or a later pass would choose.
	for(Stage& stage: module->stages)
		if(EvaluationOrderNormalizer().apply(stage, features))
		{
			resolve(stage, RESOLVE_ALL);
			settled = false;
		}
	if(specialized)
	{
		for(Stage& stage: module->stages)
			ConstantSpecializer().apply(stage, spec_values);
		settled = false;
	}

	if(mode==PROGRAM)
	{
		DepthRangeConverter().apply(*module, features);
		settled = false;
	}

	if(run_optimizer)
		optimize_stages(settled);

	remove_empty_stages();

	/* GLSL for OpenGL has no specialisation constants: without values they
	keep their initialisers, and only lose their ids once optimised as in the
	module, so that a program is the same built from the module's text. */
	bool plain_constants = (mode==PROGRAM && !specialized && !keep_constant_ids);
	if(plain_constants)
		for(Stage& stage: module->stages)
			ConstantSpecializer().apply(stage, spec_values);

	/* Inlined arguments may have made an index constant past its array's end,
	and a specialisation constant's initialiser is its value in such GLSL. */
	if(run_optimizer || plain_constants)
	{
		for(Stage& stage: module->stages)
			ArraySizer().check_indices(stage);
		check_all_errors();
	}

	// GLSL without array initialisers gets the source's copies in pieces, once
	// the optimiser has made its own.
	if(mode==PROGRAM)
		for(Stage& stage: module->stages)
			if(EvaluationOrderNormalizer().split_copies(stage, features))
				resolve(stage, RESOLVE_ALL);

	if(mode!=MODULE)
	{
		for(Stage& stage: module->stages)
		{
			// Optimised, fewer helpers are left to copy and their indices are literals.
			ImageArgumentSpecializer image_specializer;
			// What an uncalled original called may be left uncalled in turn.
			while(image_specializer.apply(stage) || image_specializer.remove_uncalled(stage))
				resolve(stage, RESOLVE_ALL);
			StructuralFeatureConverter().apply(stage, features);
			resolve(stage, VARIABLES|FUNCTIONS);
		}
	}

	LocationAllocator().apply(*module, features, true, mode!=MODULE);

	if(mode!=MODULE)
	{
		ImageMemoryQualifier image_qualifier;
		for(Stage& stage: module->stages)
		{
			QualifierConverter(&image_qualifier).apply(stage, features);
			PrecisionConverter().apply(stage);
		}
		image_qualifier.apply();
		if(mode==SPIRV)
			for(Stage& stage: module->stages)
			{
				StructOrganizer organizer;
				stage.content.visit(organizer);
			}
		// The renamer reads the reserved words of each stage's final version.
		share_program_version();
		// Only GLSL is read by a driver that knows GLSL's reserved words.
		if(mode==PROGRAM)
			ReservedNameRenamer().apply(*module);
	}
	// The converters report what the target cannot express, and the
	// optimiser's resolves a stage that would not settle.
	check_all_errors();

	merge_bindings();
	compiled = true;
	compiled_mode = mode;
}

void Compiler::generate_interfaces()
{
	/* Gathered before the last stage takes the shared statements: what the
	generator makes must meet none of these. */
	std::unordered_set<std::string> shared_names;
	gather_names(module->shared.content, shared_names);
	std::vector<std::unordered_set<std::string>> names;
	for(Stage& stage: module->stages)
	{
		names.push_back(shared_names);
		gather_names(stage.content, names.back());
	}

	std::size_t index = 0;
	for(Stage& stage: module->stages)
	{
		// The shared and built-in declarations come in past FreshNames.
		generate(stage);
		stage.fresh_names.forget();
		resolve(stage, RESOLVE_ALL);
		++index;
		PotentialInterfaceCollector().apply(stage, names[index-1], (index<names.size() ? &names[index] : nullptr));
	}

	// Every stage's candidates are known before any interface is made.
	index = 0;
	for(Stage& stage: module->stages)
	{
		InterfaceGenerator generator;
		generator.apply(stage, names[index++]);
		stage.fresh_names.forget();
		resolve(stage, BLOCK_HIERARCHY|TYPES|VARIABLES, &generator.get_changed_functions());
		LayoutDefaulter().apply(stage);
		ArraySizer().apply(stage);
		resolve(stage, EXPRESSIONS);
	}

	ConstantIdAssigner().apply(*module, features);
	LocationAllocator().apply(*module, features, false);
}

void Compiler::optimize_stages(bool settled)
{
	/* Stages are independent but for their linked interface variables: a
	stage whose partner variable was removed may lose an output, and only then
	is a finished stage optimised again.  The last stage with work left goes
	first: an input a later stage stops reading is an output an earlier one
	can stop writing, so an earlier stage is mostly optimised once, knowing
	what is read of it.  The reference goes from the first stage and starts
	over after every removal; both give the same output: a finished stage that
	nothing links to the removal had its last run find nothing to inline or
	remove, and the removal did not touch its tree.  The output of every
	built-in module, the coverage module and the piglit shader corpus was
	compared both ways and is identical byte for byte. */
	if(reference)
	{
		for(auto i=module->stages.begin(); i!=module->stages.end(); )
		{
			int result = optimize_whole(*i);
			if(result==2)
				i = module->stages.begin();
			else if(!result)
				++i;
		}
		return;
	}
	settled_stages.clear();
	if(settled)
		for(const Stage& stage: module->stages)
			settled_stages.insert(&stage);
	body_records.clear();
	std::vector<Stage*> stages;
	for(Stage& stage: module->stages)
		stages.push_back(&stage);
	std::vector<char> pending(stages.size(), true);
	for(auto r=pending.rbegin(); (r=std::find(pending.rbegin(), pending.rend(), true))!=pending.rend(); )
	{
		auto i = std::prev(r.base());
		Stage& stage = *stages[i-pending.begin()];
		PartnerCollector collector;
		for(NodePtr<Statement>& s: stage.content.body)
			s->visit(collector);
		const std::vector<VariableDeclaration*>& partners = collector.partners;

		int result = optimize(stage);
		*i = (result!=0);
		if(result!=2)
			continue;
		for(VariableDeclaration* partner: partners)
		{
			if(partner->linked_declaration)
				continue;
			for(std::size_t j=0; j<stages.size(); ++j)
				for(NodePtr<Statement>& s: stages[j]->content.body)
					if(s.get()==partner)
						pending[j] = true;
		}
	}
	// The later passes change bodies without reporting it.
	body_records.clear();
}

int Compiler::optimize(Stage& stage)
{
	/* The passes whose result for a body depends on it alone skip the bodies
	that nothing changed since they last found nothing there.  Once a whole
	resolve has settled the stage, a resolve changes only what the passes
	changed; before, it may change any body.  A body is walked again by the
	resolvers only when a pass changed it, which holds once a whole walk of
	every resolver has settled what the passes before the optimiser left. */
	std::unique_ptr<BodyRecord>& entry = body_records[&stage];
	if(!entry)
	{
		entry = std::make_unique<BodyRecord>();
		entry->reuse_count = &shortcut_counts.body_record_reuses;
		if(check_walks)
			entry->definition_flow.disagreements = &shortcut_counts.walk_disagreements;
	}
	BodyRecord& record = *entry;
	bool settled = settled_stages.count(&stage);

	ConstantFolder folder;
	folder.record = &record;
	stage.content.visit(folder);
	if(folder.r_any_folded)
	{
		if(resolve(stage, EXPRESSIONS, (settled ? folder.get_changed_functions() : nullptr)) || !settled)
			record.changed_all();
	}

	if(ConstantConditionEliminator().apply(stage, &record))
	{
		if(resolve(stage, BLOCK_HIERARCHY|VARIABLES) || !settled)
			record.changed_all();
	}

	int result = 0;
	FunctionInliner inliner;
	if(inliner.apply(stage, features, &record))
	{
		record.changed(inliner.get_changed_functions(), inliner.get_changed_statements());
		if(settled)
		{
			if(resolve(stage, TYPES|VARIABLES|EXPRESSIONS|FUNCTIONS, &inliner.get_changed_functions(), &inliner.get_settled_statements()))
				record.changed_all();
		}
		else
		{
			resolve(stage, TYPES|VARIABLES|EXPRESSIONS|FUNCTIONS);
			record.changed_all();
		}
		settled = true;
		result = 1;
	}
	if(AggregateDismantler().apply(stage))
	{
		record.changed_all();
		resolve(stage, TYPES|VARIABLES|EXPRESSIONS|FUNCTIONS);
		settled = true;
		result = 1;
	}
	ExpressionInliner expression_inliner;
	if(expression_inliner.apply(stage, &record))
	{
		const FunctionScope& changed = expression_inliner.get_changed_functions();
		StatementSet settled_statements;
		if(settled)
		{
			// A copy changes only the statement it went into.
			settled_statements = get_settled_statements(changed, expression_inliner.get_changed_statements());
			if(expression_inliner.changed_outside_functions())
				record.changed_outside(changed, expression_inliner.get_changed_statements());
			else
				record.changed(changed, expression_inliner.get_changed_statements());
		}
		else
			record.changed_all();
		if(resolve(stage, VARIABLES|FUNCTIONS|EXPRESSIONS, (settled ? &changed : nullptr), (settled ? &settled_statements : nullptr)))
			record.changed_all();
		settled = true;
		result = 1;
	}

	if(settled)
		settled_stages.insert(&stage);

	// All four always run; a removal may expose work in any stage.
	bool removed = UnreachableCodeRemover().apply(stage, &record);
	UnusedVariableRemover variable_remover;
	if(variable_remover.apply(stage, &record))
	{
		const FunctionScope& changed = variable_remover.get_changed_functions();
		record.changed(changed, variable_remover.get_changed_statements());
		removed = true;
	}
	UnusedFunctionRemover function_remover;
	if(function_remover.apply(stage, &record))
	{
		for(Node* node: function_remover.get_removed())
			record.changed(node);
		removed = true;
	}
	UnusedTypeRemover type_remover;
	if(type_remover.apply(stage, &record))
	{
		record.changed(type_remover.get_changed_functions());
		removed = true;
	}
	if(removed)
		result = 2;
	return result;
}

int Compiler::optimize_whole(Stage& stage)
{
	ConstantFolder folder;
	stage.content.visit(folder);
	if(folder.r_any_folded)
		resolve_whole(stage, EXPRESSIONS);
	if(ConstantConditionEliminator().apply(stage))
		resolve_whole(stage, BLOCK_HIERARCHY|VARIABLES);

	int result = 0;
	if(FunctionInliner().apply(stage, features))
	{
		resolve_whole(stage, TYPES|VARIABLES|EXPRESSIONS|FUNCTIONS);
		result = 1;
	}
	if(AggregateDismantler().apply(stage))
	{
		resolve_whole(stage, TYPES|VARIABLES|EXPRESSIONS|FUNCTIONS);
		result = 1;
	}
	if(ExpressionInliner().apply(stage))
	{
		resolve_whole(stage, VARIABLES|FUNCTIONS|EXPRESSIONS);
		result = 1;
	}

	bool removed = UnreachableCodeRemover().apply(stage);
	removed |= UnusedVariableRemover().apply(stage);
	removed |= UnusedFunctionRemover().apply(stage);
	removed |= UnusedTypeRemover().apply(stage);
	return (removed ? 2 : result);
}

void Compiler::check_all_errors()
{
	bool ok = true;
	for(Stage& stage: module->stages)
		ok &= check_errors(stage);
	if(!ok)
		throw invalid_shader_source(format_diagnostics());
}

void Compiler::share_program_version()
{
	/* GLSL ES links only stages of one version, while desktop GLSL links any.
	The converters chose every construct by the target, not by the version a
	stage was raised to, so a higher version reads the same text alike.  A
	compute stage is a program of its own. */
	if(features.target_api!=OPENGL_ES)
		return;
	Version highest;
	for(const Stage& stage: module->stages)
		if(stage.type!=Stage::COMPUTE && highest<stage.required_features.glsl_version)
			highest = stage.required_features.glsl_version;
	for(Stage& stage: module->stages)
		if(stage.type!=Stage::COMPUTE)
			stage.required_features.glsl_version = highest;
}

void Compiler::remove_empty_stages()
{
	/* Only the removal passes empty a stage.  Unoptimised, a stage stands for
	all the built-in functions it could call, though it holds only those it
	reaches. */
	for(auto i=module->stages.begin(); i!=module->stages.end(); )
	{
		if(run_optimizer && i->functions.empty())
			i = module->stages.erase(i);
		else
			++i;
	}

	Stage* previous = nullptr;
	for(Stage& stage: module->stages)
	{
		stage.previous = previous;
		previous = &stage;
	}
}

void Compiler::merge_bindings()
{
	Stage& shared = module->shared;
	for(const Stage& stage: module->stages)
	{
		shared.texture_bindings.insert(stage.texture_bindings.begin(), stage.texture_bindings.end());
		shared.uniform_block_bindings.insert(stage.uniform_block_bindings.begin(), stage.uniform_block_bindings.end());
	}
}

std::vector<Stage::Type> Compiler::get_stages() const
{
	std::vector<Stage::Type> types;
	if(module)
		for(const Stage& stage: module->stages)
			types.push_back(stage.type);
	return types;
}

Stage* Compiler::find_stage(Stage::Type type) const
{
	if(module)
		for(Stage& stage: module->stages)
			if(stage.type==type)
				return &stage;
	return nullptr;
}

void Compiler::require_compiled(const char* operation) const
{
	if(!compiled)
		throw invalid_operation(operation);
}

const std::map<std::string, std::int32_t>& Compiler::get_vertex_attributes() const
{
	const Stage* stage = (compiled ? find_stage(Stage::VERTEX) : nullptr);
	if(!stage)
		throw invalid_operation("Compiler::get_vertex_attributes");
	return stage->locations;
}

const std::map<std::string, std::int32_t>& Compiler::get_fragment_outputs() const
{
	const Stage* stage = (compiled ? find_stage(Stage::FRAGMENT) : nullptr);
	if(!stage)
		throw invalid_operation("Compiler::get_fragment_outputs");
	return stage->locations;
}

const std::map<std::string, std::int32_t>& Compiler::get_texture_bindings() const
{
	require_compiled("Compiler::get_texture_bindings");
	return module->shared.texture_bindings;
}

const std::map<std::string, std::int32_t>& Compiler::get_uniform_block_bindings() const
{
	require_compiled("Compiler::get_uniform_block_bindings");
	return module->shared.uniform_block_bindings;
}

unsigned Compiler::get_n_clip_distances() const
{
	require_compiled("Compiler::get_n_clip_distances");
	const Stage* stage = find_stage(Stage::VERTEX);
	return (stage ? stage->n_clip_distances : 0);
}

const SourceMap& Compiler::get_source_map() const
{
	static const SourceMap empty;
	return (module ? module->source_map : empty);
}

namespace {

/** The bodies a resolver must walk on its next run: those that any run
changed since its own last one, or all of the caller's scope once something
outside the bodies changed.  A resolver's work in a body depends only on that
body and on what lies outside the bodies, so a body nothing changed in since
its last walk would give it the same result again. */
struct PendingBodies
{
	bool all = true;
	FunctionScope bodies;
	/* The function pass emptied bodies since the last run.  The variable
	pass reads nothing else of that pass's work: signatures and definition
	links are not names. */
	bool emptied = false;

	const FunctionScope* get_scope(const FunctionScope* whole) const { return (all ? whole : &bodies); }

	void add(const ResolveChanges& changes)
	{
		if(all)
			return;
		if(changes.elsewhere)
		{
			all = true;
			bodies.clear();
		}
		else
			bodies.insert(changes.bodies.begin(), changes.bodies.end());
	}

	void add(const std::vector<const FunctionDeclaration*>& changed)
	{
		if(!all)
			bodies.insert(changed.begin(), changed.end());
	}

	void add_emptied() { emptied = true; }
};

enum ResolverSlot { HIERARCHY_SLOT, TYPES_SLOT, VARIABLES_SLOT, FUNCTIONS_SLOT, EXPRESSIONS_SLOT, N_SLOTS };

}

void Compiler::resolve_whole(Stage& stage, unsigned mask)
{
	/* The same bound as resolve on the repeats for new links, counted alike,
	so that both report alike.  A repeat without new links, which resolve
	does not make, finds the same types unless another pass changed
	something: its own bound only catches a fault, and a limit the tests
	lower leaves it alone, so that both still report alike. */
	unsigned expression_repeats = expression_repeat_limit;
	unsigned unlinked_repeats = 1024;
	while(mask)
	{
		if(mask&BLOCK_HIERARCHY)
		{
			mask &= ~BLOCK_HIERARCHY;
			BlockHierarchyResolver resolver;
			stage.content.visit(resolver);
		}
		else if(mask&TYPES)
		{
			mask &= ~TYPES;
			if(TypeResolver().apply(stage))
				mask |= BLOCK_HIERARCHY|VARIABLES|EXPRESSIONS;
		}
		else if(mask&VARIABLES)
		{
			mask &= ~VARIABLES;
			if(VariableResolver().apply(stage))
				mask |= EXPRESSIONS;
		}
		else if(mask&FUNCTIONS)
		{
			mask &= ~FUNCTIONS;
			stage.function_index.valid = false;
			FunctionResolver resolver;
			if(resolver.apply(stage))
				mask |= EXPRESSIONS;
			if(resolver.reused_index())
				++shortcut_counts.function_index_reuses;
		}
		else
		{
			mask &= ~EXPRESSIONS;
			ExpressionResolver resolver;
			if(!resolver.apply(stage))
				continue;
			unsigned& repeats = (resolver.changed_links() ? expression_repeats : unlinked_repeats);
			if(!repeats)
			{
				stage.diagnostics.emplace_back(Diagnostic::ERR, 0, 0,
					format("Internal error: resolving the %s stage did not settle", Stage::get_stage_name(stage.type)));
				return;
			}
			--repeats;
			mask |= VARIABLES|FUNCTIONS|EXPRESSIONS;
		}
	}
}

bool Compiler::resolve(Stage& stage, unsigned mask, const FunctionScope* scope, const StatementSet* settled)
{
	if(reference)
	{
		resolve_whole(stage, mask);
		return true;
	}
	bool changed_outside = false;
	/* What an expression pass inserts (conversions, truncating swizzles,
	inner constructors) is typed by the next one.  Bounded, as a pass that
	kept changing its own work would otherwise never end; a stage still
	changing then is a fault of the compiler, and half-resolved output must
	not go out as if it were sound. */
	unsigned expression_repeats = expression_repeat_limit;
	/* The variable and function passes read the expression pass's work only
	through links.  After types alone changed, each runs again only if its own
	last run changed more than links: nodes it put in are linked by the next
	run, and a new signature or definition link changes what calls find.  A
	run that only linked would find the same links again.  Those not asked
	for are taken as settled.  An expression pass
	types every node after its operands, so with the links unchanged a second
	one would find the same types. */
	bool variables_settled = true;
	bool functions_settled = true;
	// Every resolver's first run walks the whole scope.
	PendingBodies pending[N_SLOTS];
	// Counted where a resolver is handed the bodies and statements to skip.
	auto limit = [this, &pending, &scope, &settled](ResolverSlot slot) {
		const FunctionScope* limited = pending[slot].get_scope(scope);
		if(limited)
		{
			++shortcut_counts.scoped_resolves;
			if(settled && !settled->empty())
				++shortcut_counts.settled_statement_resolves;
		}
		return limited;
	};
	// Slots left out get none of the run's changes, as they read none of them.
	auto ran = [&pending](ResolverSlot slot, const ResolveChanges* changes, unsigned left_out = 0) {
		pending[slot].all = false;
		pending[slot].bodies.clear();
		pending[slot].emptied = false;
		if(changes)
			for(unsigned i=0; i<N_SLOTS; ++i)
				if(!(left_out&(1<<i)))
					pending[i].add(*changes);
	};
	while(mask)
	{
		if(mask&BLOCK_HIERARCHY)
		{
			mask &= ~BLOCK_HIERARCHY;
			// No block moved since the last run.
			if(!pending[HIERARCHY_SLOT].all && pending[HIERARCHY_SLOT].bodies.empty())
				continue;
			BlockHierarchyResolver resolver;
			resolver.scope = limit(HIERARCHY_SLOT);
			resolver.settled_statements = (resolver.scope ? settled : nullptr);
			stage.content.visit(resolver);
			ran(HIERARCHY_SLOT, nullptr);
		}
		else if(mask&TYPES)
		{
			mask &= ~TYPES;
			TypeResolver resolver;
			bool changed = resolver.apply(stage, limit(TYPES_SLOT), settled);
			// The types a run adds hold no blocks.
			ran(TYPES_SLOT, &resolver.get_changes(), 1<<HIERARCHY_SLOT);
			if(changed)
			{
				// What other bodies or statements read may have changed.
				if(!scope || resolver.get_changes().elsewhere)
				{
					scope = nullptr;
					changed_outside = true;
				}
				if(!scope)
					settled = nullptr;
				mask |= BLOCK_HIERARCHY|VARIABLES|EXPRESSIONS;
				variables_settled = functions_settled = false;
			}
		}
		else if(mask&VARIABLES)
		{
			mask &= ~VARIABLES;
			VariableResolver resolver;
			if(pending[VARIABLES_SLOT].emptied)
				resolver.walk_emptied(scope);
			bool changed = resolver.apply(stage, limit(VARIABLES_SLOT), settled);
			// A body where the pass only linked would be linked alike again.
			const ResolveChanges& changes = resolver.get_changes();
			ran(VARIABLES_SLOT, &changes, (changes.elsewhere ? 0 : 1<<VARIABLES_SLOT));
			pending[VARIABLES_SLOT].add(resolver.get_replaced_bodies());
			if(changed)
			{
				variables_settled = !resolver.changed_nodes();
				mask |= EXPRESSIONS;
			}
			else
				variables_settled = true;
		}
		else if(mask&FUNCTIONS)
		{
			mask &= ~FUNCTIONS;
			FunctionResolver resolver;
			bool changed = resolver.apply(stage, limit(FUNCTIONS_SLOT), settled);
			if(resolver.reused_index())
				++shortcut_counts.function_index_reuses;
			/* Signatures and definition links are no names.  A run that left
			the index valid gave the links that the next would find again. */
			unsigned left_out = 1<<VARIABLES_SLOT;
			if(stage.function_index.valid)
				left_out |= 1<<FUNCTIONS_SLOT;
			ran(FUNCTIONS_SLOT, &resolver.get_changes(), left_out);
			if(resolver.emptied_bodies())
				pending[VARIABLES_SLOT].add_emptied();
			if(changed)
			{
				functions_settled = !resolver.changed_declarations();
				mask |= EXPRESSIONS;
			}
			else
				functions_settled = true;
		}
		else
		{
			mask &= ~EXPRESSIONS;
			ExpressionResolver resolver;
			bool changed = resolver.apply(stage, limit(EXPRESSIONS_SLOT), settled);
			/* A body where the pass changed types alone gets the same types
			from another pass: the operands they follow from are as they were. */
			ran(EXPRESSIONS_SLOT, &resolver.get_changes(), (1<<VARIABLES_SLOT)|(1<<FUNCTIONS_SLOT)|(1<<EXPRESSIONS_SLOT));
			pending[FUNCTIONS_SLOT].add(resolver.get_link_bodies());
			pending[EXPRESSIONS_SLOT].add(resolver.get_link_bodies());
			pending[VARIABLES_SLOT].add(resolver.get_name_bodies());
			if(changed)
			{
				bool links = resolver.changed_links();
				/* The variable pass reads nothing of the conversions and
				constructors this pass wraps around linked nodes: after those
				alone it would only declare again the parameters that the
				function pass emptied. */
				bool names = resolver.changed_names();
				bool redeclare = (links && !names && pending[VARIABLES_SLOT].emptied);
				if(names || !variables_settled)
					mask |= VARIABLES;
				if(links || !functions_settled)
					mask |= FUNCTIONS;
				if(links && !expression_repeats)
				{
					stage.diagnostics.emplace_back(Diagnostic::ERR, 0, 0,
						format("Internal error: resolving the %s stage did not settle", Stage::get_stage_name(stage.type)));
					return changed_outside;
				}
				if(links)
				{
					--expression_repeats;
					mask |= EXPRESSIONS;
				}
				if(redeclare && !(mask&VARIABLES))
				{
					const PendingBodies& variables = pending[VARIABLES_SLOT];
					if(variables.all || variables.bodies.empty())
					{
						VariableResolver().redeclare_emptied(stage, scope);
						ran(VARIABLES_SLOT, nullptr);
					}
					else
						mask |= VARIABLES;
				}
			}
		}
	}
	return changed_outside;
}

void Compiler::validate(Stage& stage)
{
	DeclarationValidator().apply(stage, features);
	IdentifierValidator().apply(stage);
	ReferenceValidator().apply(stage);
	ExpressionValidator().apply(stage);
	FlowControlValidator().apply(stage);
	StageInterfaceValidator().apply(stage);

	// The output's version line would ask the driver for it.
	const Version& version = stage.required_features.glsl_version;
	if((version.major || version.minor) && !features.has_glsl_version(version))
	{
		const Version& target = features.glsl_version;
		report_version(stage, format("Unsupported GLSL version %d%02d for a target of GLSL %d%02d%s", version.major,
			version.minor, target.major, target.minor, (features.target_api==OPENGL_ES ? " es" : "")));
	}
	// What a desktop driver takes as ES is written as desktop GLSL of the version it needs.
	else if(features.target_api!=OPENGL_ES && Features::is_es_version(version))
		stage.required_features.glsl_version = Version();
	else if(stage.version_source>0 && (version.major || version.minor) && version<UNIFIED_INTERFACE_SYNTAX &&
		!Features::is_es_version(version) && has_builtin_module_interface(stage))
		report_version(stage, format("GLSL version %d%02d is too old for the built-in modules, which need GLSL %d%02d",
			version.major, version.minor, UNIFIED_INTERFACE_SYNTAX.major, UNIFIED_INTERFACE_SYNTAX.minor));
}

void Compiler::report_version(Stage& stage, const std::string& message)
{
	Diagnostic diag(Diagnostic::ERR, stage.version_source, stage.version_line, message);
	// Every stage inherits the directive; it is reported once, by the first.
	for(const Stage& s: module->stages)
		for(const Diagnostic& d: s.diagnostics)
			if(d.source==diag.source && d.line==diag.line && d.message==diag.message)
				return;
	stage.diagnostics.push_back(diag);
}

bool Compiler::has_builtin_module_interface(const Stage& stage) const
{
	DataFile::BuiltinSource& builtin_files = Resources::get_builtins();
	for(const NodePtr<Statement>& s: stage.content.body)
	{
		const auto* var = leaf_cast<VariableDeclaration>(s.get());
		if(var && var->source>0 && (var->interface=="in" || var->interface=="out") &&
			builtin_files.open(module->source_map.get_name(var->source)))
			return true;
	}
	return false;
}

bool Compiler::check_errors(Stage& stage)
{
	std::stable_sort(stage.diagnostics.begin(), stage.diagnostics.end());
	return std::none_of(stage.diagnostics.begin(), stage.diagnostics.end(),
		[](const Diagnostic& d){ return d.severity==Diagnostic::ERR; });
}

std::string Compiler::format_diagnostics() const
{
	/* Every stage validates its own copy of the shared section: a message
	and its notes that an earlier stage gave already are shown once. */
	std::set<std::string> shown;
	std::string text;
	for(const Stage& stage: module->stages)
	{
		std::string group;
		auto flush = [&]
		{
			if(!group.empty() && shown.insert(group).second)
				append(text, "\n", group);
			group.clear();
		};
		for(const Diagnostic& d: stage.diagnostics)
		{
			if(d.source==-2)
				continue;
			if(d.severity!=Diagnostic::INFO)
				flush();
			const std::string& name = (d.source<0 ? builtin_source_name : module->source_map.get_name(d.source));
			append(group, "\n", format("%s:%d: %s", name, d.line, d.message));
		}
		flush();
	}
	return text;
}

} // namespace SL
} // namespace GL
} // namespace Qor
