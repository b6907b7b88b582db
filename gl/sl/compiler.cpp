#include <algorithm>
#include "core/format.h"
#include "gl/error.h"
#include "gl/sl/analysis/resolve.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/compiler.h"
#include "gl/sl/transform/array_sizer.h"
#include "gl/sl/transform/constant_id_assigner.h"
#include "gl/sl/transform/interface_generator.h"
#include "gl/sl/transform/layout_defaulter.h"
#include "gl/sl/transform/location_allocator.h"
#include "gl/sl/transform/potential_interface_collector.h"

namespace Qor {
namespace GL {
namespace SL {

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

	for(Stage& stage: module->stages)
	{
		generate(stage);
		resolve(stage, RESOLVE_ALL);
		PotentialInterfaceCollector().apply(stage);
	}

	// Every stage's candidates are known before any interface is made.
	for(Stage& stage: module->stages)
	{
		InterfaceGenerator().apply(stage);
		resolve(stage, BLOCK_HIERARCHY|TYPES|VARIABLES);
		LayoutDefaulter().apply(stage);
		ArraySizer().apply(stage);
		resolve(stage, EXPRESSIONS);
	}

	ConstantIdAssigner().apply(*module, features);
	LocationAllocator().apply(*module, features, false);

	for(Stage& stage: module->stages)
		validate(stage);
	GlobalInterfaceValidator().apply(*module);
	// Every stage is sorted, so the report lists them all.
	bool ok = true;
	for(Stage& stage: module->stages)
		ok &= check_errors(stage);
	if(!ok)
		throw invalid_shader_source(format_diagnostics());

	compiled = true;
}

std::vector<Stage::Type> Compiler::get_stages() const
{
	std::vector<Stage::Type> types;
	if(module)
		for(const Stage& stage: module->stages)
			types.push_back(stage.type);
	return types;
}

const SourceMap& Compiler::get_source_map() const
{
	static const SourceMap empty;
	return (module ? module->source_map : empty);
}

void Compiler::resolve(Stage& stage, unsigned mask)
{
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
			if(FunctionResolver().apply(stage))
				mask |= EXPRESSIONS;
		}
		else
		{
			mask &= ~EXPRESSIONS;
			if(ExpressionResolver().apply(stage))
				mask |= VARIABLES|FUNCTIONS;
		}
	}
}

void Compiler::validate(Stage& stage)
{
	DeclarationValidator().apply(stage, features);
	IdentifierValidator().apply(stage);
	ReferenceValidator().apply(stage);
	ExpressionValidator().apply(stage);
	FlowControlValidator().apply(stage);
	StageInterfaceValidator().apply(stage);
}

bool Compiler::check_errors(Stage& stage)
{
	std::stable_sort(stage.diagnostics.begin(), stage.diagnostics.end());
	return std::none_of(stage.diagnostics.begin(), stage.diagnostics.end(),
		[](const Diagnostic& d){ return d.severity==Diagnostic::ERR; });
}

std::string Compiler::format_diagnostics() const
{
	std::string text;
	for(const Stage& stage: module->stages)
		for(const Diagnostic& d: stage.diagnostics)
		{
			if(d.source==-2)
				continue;
			if(!text.empty())
				text += '\n';
			text += format("%s:%d: %s", module->source_map.get_name(d.source), d.line, d.message);
		}
	return text;
}

} // namespace SL
} // namespace GL
} // namespace Qor
