/*
 * Checks that the declarations of one shader stage are permitted where they stand, and reports an
 * error where they are not. While apply walks the stage's content, the visit methods keep scope,
 * variable, iface_block and iface_layout set to what encloses the current node, and the check_
 * methods judge by that shared state. Layout qualifiers go through check_qualifier, which also
 * records in the have_ flags the primitive types, vertex count and workgroup size it accepted.
 * check_stage_requirements reads those flags, so it has to run after the walk.
 */
#include "core/format.h"
#include "gl/sl/analysis/detail/basic_type.h"
#include "gl/sl/analysis/detail/location_range.h"
#include "gl/sl/analysis/detail/scoped_value.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Where a layout qualifier may stand and whether it takes a value. */
struct QualifierRule
{
	// Starts as refused, so a name or a place that no branch of check_qualifier accepts ends in an
	// error.
	bool allowed = false;
	/** 1 a value is required, -1 it is forbidden. */
	int value = 0;
	/** Why it is rejected, when the place alone does not say. */
	std::string description;
};

ImageTypeDeclaration* get_image_type(const VariableDeclaration* var)
{
	// A null variable gives null, so callers may treat "no variable" and "not an image" alike.
	return (var ? as_image_type(get_ultimate_base_type(var->type_declaration)) : nullptr);
}

bool is_matrix(TypeDeclaration* type)
{
	BasicTypeDeclaration* basic = Detail::basic(type);
	// Looks through arrays of any depth, so an array of matrices counts as a matrix. A struct that
	// contains one does not.
	while(basic && basic->kind==BasicTypeDeclaration::ARRAY)
		basic = Detail::basic(basic->base_type);
	return basic && basic->kind==BasicTypeDeclaration::MATRIX;
}

bool is_one_of(const std::string& name, std::initializer_list<const char*> names)
{
	for(const char* n: names)
		if(name==n)
			return true;
	return false;
}

bool is_image_format(const std::string& name)
{
	// A format missing from this list falls through check_qualifier as an unknown name and is
	// refused, so support for a further format starts here.
	return is_one_of(name, { "rgba32f", "rgba16f", "rg32f", "rg16f", "r32f", "r16f", "rgba16", "rgba8", "rg16",
		"rg8", "r16", "r8", "rgba16_snorm", "rgba8_snorm", "rg16_snorm", "rg8_snorm", "r16_snorm", "r8_snorm" });
}

/** A bool, or a struct with one at any depth: no interface holds them. */
bool holds_bool(TypeDeclaration* type)
{
	type = get_ultimate_base_type(type);
	// Members are searched recursively, each reduced to its own base type first. A struct holding
	// a struct with a bool is found on the second level.
	if(StructDeclaration* strct = as_struct_type(type))
	{
		for(const NodePtr<Statement>& s: strct->members.body)
			if(auto* member = leaf_cast<VariableDeclaration>(s.get()); member && holds_bool(member->type_declaration))
				return true;
		return false;
	}
	BasicTypeDeclaration* basic = Detail::basic(type);
	return basic && basic->kind==BasicTypeDeclaration::BOOL;
}

/** Linked by name to the application or to another stage. */
bool is_bound_interface(const std::string& interface)
{
	return is_one_of(interface, { "in", "out", "uniform", "buffer" });
}

}

void DeclarationValidator::apply(Stage& s, const Features& f)
{
	// The checks read the stage through this pointer, so it has to be set before the walk starts.
	// The features are copied instead.
	stage = &s;
	features = f;
	s.content.visit(*this);
	check_stage_requirements();
}

const char* DeclarationValidator::describe(ScopeType s)
{
	switch(s)
	{
	case GLOBAL: return "global variable";
	case STRUCT: return "struct member";
	case INTERFACE_BLOCK: return "interface block member";
	case FUNCTION_PARAM: return "function parameter";
	case FUNCTION: return "local variable";
	default: return "variable";
	}
}

void DeclarationValidator::visit(Layout& layout)
{
	// Both flags are gathered over the whole qualifier list and compared only after the loop, so
	// the conflict is found whichever of the two is written first.
	bool binding_seen = false;
	bool push_constant_seen = false;
	for(const Layout::Qualifier& q: layout.qualifiers)
		check_qualifier(layout, q, binding_seen, push_constant_seen);
	if(push_constant_seen && binding_seen)
		error(layout, "Layout qualifier 'push_constant' not allowed together with 'binding' or 'set'");
}

void DeclarationValidator::check_qualifier(Layout& node, const Layout::Qualifier& q, bool& binding_seen, bool& push_constant_seen)
{
	const std::string& name = q.name;
	Stage::Type type = stage->type;
	// Both strings are empty when nothing encloses the qualifier, so the comparisons below simply
	// fail and need no null checks.
	const std::string& wide = (iface_layout ? iface_layout->interface : std::string());
	const std::string& block_iface = (iface_block ? iface_block->interface : std::string());
	QualifierRule rule;

	if(name=="location")
	{
		// Only a variable in global scope may have a location; interface blocks and their members
		// are refused one.
		rule.allowed = (variable && scope==GLOBAL);
		rule.value = 1;
	}
	else if(name=="binding" || name=="set")
	{
		// Noted before any check, so a 'binding' or 'set' that is itself refused still conflicts
		// with 'push_constant'.
		binding_seen = true;
		if(name=="set" && features.target_api!=VULKAN)
		{
			error(node, "Layout qualifier 'set' not allowed when targeting OpenGL");
			// Leaves early because the target alone rules the qualifier out; going on could report
			// the same qualifier a second time.
			return;
		}
		rule.value = 1;
		if(variable)
		{
			// The description set here replaces the name of the place in the error, since a global
			// variable as such may have a binding and the fault lies in its interface or type.
			if(variable->interface!="uniform")
				rule.description = "non-uniform variable";
			else if(scope!=GLOBAL || !get_image_type(variable))
				rule.description = "variable of non-opaque type";
			else
				rule.allowed = true;
		}
		else if(iface_block)
		{
			// The description is set even when the block is accepted. It is read only on refusal,
			// so that does no harm.
			rule.allowed = (block_iface=="uniform" || block_iface=="buffer");
			rule.description = "non-uniform interface block";
		}
	}
	else if(name=="constant_id")
	{
		rule.value = 1;
		if(variable && scope==GLOBAL)
		{
			// Only scalar bool and int constants pass. A float, or a vector of ints, gives the
			// error that names the type.
			auto* basic = Detail::basic(variable->type_declaration);
			if(!variable->constant)
				rule.description = "non-constant variable";
			else if(!basic || (basic->kind!=BasicTypeDeclaration::BOOL && basic->kind!=BasicTypeDeclaration::INT))
				rule.description = format("variable of type '%s'", variable->type_declaration ? variable->type_declaration->name : variable->type);
			else
				rule.allowed = true;
		}
	}
	else if(name=="offset" || name=="align")
	{
		rule.allowed = ((variable || name=="align") && scope==INTERFACE_BLOCK && block_iface=="uniform");
		rule.value = 1;
	}
	else if(name=="points")
	{
		// The one primitive name valid on both sides of a geometry shader, so the interface
		// decides which requirement it meets: "in" sets have_input_primitive, "out" sets
		// have_output_primitive.
		rule.allowed = (type==Stage::GEOMETRY && (wide=="in" || wide=="out"));
		rule.value = -1;
		if(rule.allowed)
			(wide=="in" ? have_input_primitive : have_output_primitive) = true;
	}
	else if(is_one_of(name, { "triangles", "lines", "lines_adjacency", "triangles_adjacency", "quads", "isolines" }))
	{
		// The two stages share only "triangles". "quads" on a geometry input leaves both tess and
		// geom false and is refused, as is "lines" on a tessellation evaluation input.
		bool tess = (type==Stage::TESS_EVAL && is_one_of(name, { "triangles", "quads", "isolines" }));
		bool geom = (type==Stage::GEOMETRY && !is_one_of(name, { "quads", "isolines" }));
		rule.allowed = ((tess || geom) && wide=="in");
		rule.value = -1;
		// Combined with |= so that a later refused qualifier does not clear what an accepted one
		// has set.
		have_input_primitive |= rule.allowed;
	}
	else if(name=="line_strip" || name=="triangle_strip")
	{
		rule.allowed = (type==Stage::GEOMETRY && wide=="out");
		rule.value = -1;
		have_output_primitive |= rule.allowed;
	}
	else if(name=="invocations")
	{
		rule.allowed = (type==Stage::GEOMETRY && wide=="in");
		rule.value = 1;
	}
	else if(name=="max_vertices" || name=="vertices")
	{
		// Each name belongs to one stage, "vertices" to tessellation control and "max_vertices" to
		// geometry. They can share a flag because a stage accepts only its own.
		rule.allowed = (type==(name=="vertices" ? Stage::TESS_CONTROL : Stage::GEOMETRY) && wide=="out");
		rule.value = 1;
		have_output_vertex_count |= rule.allowed;
	}
	else if(is_one_of(name, { "cw", "ccw", "equal_spacing", "fractional_even_spacing", "fractional_odd_spacing" }))
	{
		rule.allowed = (type==Stage::TESS_EVAL && wide=="in");
		rule.value = -1;
	}
	else if(name=="std140" || name=="packed" || name=="std430")
	{
		bool buffer_only = (name=="std430");
		// A block's own layout is visited with variable unset, which tells it from the layout of a
		// member. "std430" on a uniform block makes buffer_only true, so it is refused as a
		// non-buffer interface block, while "std140" passes there.
		rule.allowed = (!variable && iface_block && (block_iface=="buffer" || (!buffer_only && block_iface=="uniform")));
		rule.value = -1;
		if(!variable && iface_block)
			rule.description = (buffer_only ? "non-buffer interface block" : "non-uniform interface block");
	}
	else if(name=="column_major" || name=="row_major")
	{
		rule.value = -1;
		// Values between stages have no memory layout.
		if(variable && scope==INTERFACE_BLOCK && block_iface!="in" && block_iface!="out")
		{
			rule.allowed = is_matrix(variable->type_declaration);
			rule.description = "non-matrix variable";
		}
	}
	else if(name=="push_constant")
	{
		push_constant_seen = true;
		rule.allowed = (!variable && iface_block && block_iface=="uniform");
		rule.value = -1;
	}
	else if(name=="local_size_x" || name=="local_size_y" || name=="local_size_z")
	{
		rule.allowed = (type==Stage::COMPUTE && wide=="in");
		rule.value = 1;
		// One accepted dimension is enough to satisfy the compute stage's requirement.
		have_local_size |= rule.allowed;
	}
	else if(is_image_format(name))
	{
		rule.value = -1;
		if(variable)
		{
			ImageTypeDeclaration* image = get_image_type(variable);
			// The format is accepted only on an image that is not sampled; the description tells a
			// sampled image from a variable that is no image at all.
			rule.allowed = (image && !image->sampled);
			rule.description = (image ? "sampled image" : "non-image variable");
		}
	}

	// The value is looked at only once the place is accepted, so a qualifier gives one error at
	// most here. A rule value of 0 remains only for unknown names, which are refused in this
	// branch.
	if(!rule.allowed)
	{
		std::string description = rule.description;
		if(description.empty())
		{
			if(variable)
				description = describe(scope);
			else if(iface_block)
				description = "interface block";
			else if(iface_layout)
				description = format("interface '%s'", wide);
			else
				description = "unknown declaration";
		}
		error(node, format("Layout qualifier '%s' not allowed on %s", name, description));
	}
	else if(rule.value>0 && !q.has_value)
		error(node, format("Layout qualifier '%s' requires a value", name));
	else if(rule.value<0 && q.has_value)
		error(node, format("Layout qualifier '%s' does not allow a value", name));
}

void DeclarationValidator::visit(InterfaceLayout& layout)
{
	// Holds only while the layout's qualifiers are visited; it is how check_qualifier learns
	// whether they stand on "in" or "out".
	Detail::ScopedValue<InterfaceLayout*> r(iface_layout, &layout);
	TraversingVisitor::visit(layout);
}

void DeclarationValidator::visit(BasicTypeDeclaration& type)
{
	BasicTypeDeclaration* base = Detail::basic(type.base_type);
	// ALIAS stands in when there is no basic base type. It matches none of the kinds compared
	// below, and the vector and matrix checks also test base itself.
	BasicTypeDeclaration::Kind base_kind = (base ? base->kind : BasicTypeDeclaration::ALIAS);
	const char* what = nullptr;
	if(type.kind==BasicTypeDeclaration::VECTOR)
	{
		if(!base || (base_kind!=BasicTypeDeclaration::BOOL && base_kind!=BasicTypeDeclaration::INT && base_kind!=BasicTypeDeclaration::FLOAT))
			what = "vector";
	}
	else if(type.kind==BasicTypeDeclaration::MATRIX)
	{
		// A matrix is built on a vector type, not directly on a scalar.
		if(!base || base_kind!=BasicTypeDeclaration::VECTOR)
			what = "matrix";
	}
	else if(type.kind==BasicTypeDeclaration::ARRAY)
	{
		// An array without a basic base type passes, since its elements may be structs or images.
		// Only void elements are refused.
		if(base && base_kind==BasicTypeDeclaration::VOID)
			what = "array";
	}
	if(what)
		error(type, format("Invalid base type '%s' for %s type '%s'", type.base, what, type.name));
}

void DeclarationValidator::visit(ImageTypeDeclaration& type)
{
	BasicTypeDeclaration* base = Detail::basic(type.base_type);
	if(!base || (base->kind!=BasicTypeDeclaration::INT && base->kind!=BasicTypeDeclaration::FLOAT))
		error(type, format("Invalid base type '%s' for image type '%s'", type.base, type.name));
}

void DeclarationValidator::visit(StructDeclaration& strct)
{
	// A struct with a block name is the body of an interface block. Its members then see the
	// block's declaration through iface_block, which their layout, interface and array checks
	// compare against.
	Detail::ScopedValue<ScopeType> s(scope, strct.block_name.empty() ? STRUCT : INTERFACE_BLOCK);
	Detail::ScopedValue<VariableDeclaration*> b(iface_block, strct.block_declaration);
	TraversingVisitor::visit(strct);
}

void DeclarationValidator::visit(FunctionDeclaration& func)
{
	// What a built-in function declares inside depends on neither stage nor source, and is valid.
	if(func.source==-1)
		return;
	Detail::ScopedValue<ScopeType> s(scope, FUNCTION_PARAM);
	for(auto& param: func.parameters)
		param->visit(*this);
	// Parameters come first because they are judged by other rules than locals. Plain assignment
	// is enough here, as the scoped value above already covers scope until the function is left.
	scope = FUNCTION;
	func.body.visit(*this);
}

void DeclarationValidator::visit(VariableDeclaration& var)
{
	// A block becomes iface_block and anything else becomes variable, so a block is its own
	// iface_block while its declaration is checked. The checks below rely on this to tell a block
	// from its members.
	Detail::ScopedValue<VariableDeclaration*> r((var.block_declaration ? iface_block : variable), &var);

	if(scope==GLOBAL && var.source>=1 && is_bound_interface(var.interface))
		check_bound_names(var);

	if(var.layout)
	{
		if(scope==GLOBAL || scope==INTERFACE_BLOCK)
			var.layout->visit(*this);
		else
			error(var, format("Layout qualifier not allowed on %s", describe(scope)));
	}

	if(var.constant)
	{
		// This and the initializer check are independent, so a constant member without an
		// initializer gives two errors.
		if(scope==STRUCT || scope==INTERFACE_BLOCK)
			error(var, format("Constant qualifier not allowed on %s", describe(scope)));
		if(!var.init_expression)
			error(var, "Constant variable must have an initializer");
	}

	if(!var.interpolation.empty() || !var.sampling.empty())
		check_interpolation(var);
	if(!var.interface.empty())
		check_interface(var);
	check_type(var);

	if(var.array)
	{
		// Members of a buffer block may leave out the size if they come last: with members a, b[]
		// and c, b is refused because c is at the back. The block itself is excluded by the
		// comparison with var, so an array of blocks needs a size.
		if(iface_block && iface_block->interface=="buffer" && iface_block!=&var && iface_block->block_declaration)
		{
			const NodeList<Statement>& members = iface_block->block_declaration->members.body;
			if(!var.array_size && (members.empty() || members.back().get()!=&var))
				error(var, "Unsized array is only allowed at the end of a storage block");
		}
		else if(!var.array_size)
			error(var, "Array must have a size");
	}

	if(var.init_expression)
		check_initializer(var);

	// Uniform blocks are left out, while input and output blocks are counted like plain variables.
	bool takes_locations = (var.interface=="in" || var.interface=="out" ||
		(var.interface=="uniform" && !var.block_declaration));
	if(scope==GLOBAL && takes_locations && Detail::exceeds_location_limit(*stage, var))
		error(var, format("Too many locations for '%s'", var.name));
}

void DeclarationValidator::check_bound_names(VariableDeclaration& var)
{
	// The program binds these by name, so no renaming can keep a gl_ one apart from the built-ins.
	StructDeclaration* block = var.block_declaration;
	if(!block)
	{
		// A plain variable is bound by its own name, and if its type is a struct, by the names of
		// the members too.
		check_bound_name(var, var.name);
		return check_bound_member_names(var.type_declaration);
	}
	check_bound_name(var, block->block_name);
	// A nameless block is known as "interface block_name".
	if(var.name.find(' ')==std::string::npos)
		check_bound_name(var, var.name);
	check_bound_members(*block);
}

void DeclarationValidator::check_bound_name(Node& node, const std::string& name)
{
	// compare gives 0 on a match, so "gl_Foo" is refused, while a name shorter than the prefix,
	// such as "gl", differs and passes.
	if(!name.compare(0, 3, "gl_"))
		error(node, format("Identifier '%s' is reserved", name));
}

void DeclarationValidator::check_bound_members(StructDeclaration& strct)
{
	for(const NodePtr<Statement>& s: strct.members.body)
		if(auto* member = leaf_cast<VariableDeclaration>(s.get()))
		{
			// Calls check_bound_member_names for the member's type, which calls back here for a
			// nested struct, so names are checked at any depth.
			check_bound_name(*member, member->name);
			check_bound_member_names(member->type_declaration);
		}
}

/** The members of a struct in an interface are bound by name as well. */
void DeclarationValidator::check_bound_member_names(TypeDeclaration* type)
{
	// Strips arrays and other basic types, so an array of structs leads to the struct itself.
	while(BasicTypeDeclaration* basic = Detail::basic(type))
		type = basic->base_type;
	auto* strct = dynamic_cast<StructDeclaration*>(type);
	// Inserting succeeds only the first time, so a struct used by several interface variables has
	// its members reported once. Structs that do not come from the shader's own source are
	// skipped.
	if(strct && strct->source>=1 && bound_structs.insert(strct).second)
		check_bound_members(*strct);
}

void DeclarationValidator::check_interpolation(VariableDeclaration& var)
{
	// Members of an input or output block interpolate as the block does.
	const std::string& interface = (var.interface.empty() && iface_block && scope==INTERFACE_BLOCK ?
		iface_block->interface : var.interface);
	// Stays true if a branch below reports an error; only the last else clears it. The patch check
	// uses it to avoid a second complaint about the place.
	bool rejected = true;
	if(scope==FUNCTION_PARAM || scope==FUNCTION || (interface!="in" && interface!="out"))
		error(var, "Interpolation qualifier not allowed on non-interpolated variable");
	else if(interface=="in" && stage->type==Stage::VERTEX)
		error(var, "Interpolation qualifier not allowed on vertex input");
	else if(interface=="out" && stage->type==Stage::FRAGMENT)
		error(var, "Interpolation qualifier not allowed on fragment output");
	// An integer reaches a fragment as one vertex gave it, never blended.
	else if(interface=="in" && stage->type==Stage::FRAGMENT && !var.interpolation.empty() && var.interpolation!="flat" &&
		holds_integer(var.type_declaration))
		error(var, format("Interpolation qualifier '%s' not allowed on fragment input holding an integer", var.interpolation));
	else
		rejected = false;

	if(var.sampling=="patch")
	{
		bool tcs_out = (stage->type==Stage::TESS_CONTROL && interface=="out");
		bool tes_in = (stage->type==Stage::TESS_EVAL && interface=="in");
		if(!rejected && !tcs_out && !tes_in)
			error(var, "Per-patch variables only allowed on tessellation control output or tessellation evaluation input");
		// Reported whatever the place: "flat patch out" in a tessellation control shader passes
		// the place check and fails only here.
		if(!var.interpolation.empty())
			error(var, "Interpolation qualifier not allowed on per-patch variable");
	}
}

void DeclarationValidator::check_interface(VariableDeclaration& var)
{
	// For a block itself both sides are the same declaration, so this catches only members whose
	// qualifier differs from the block's. Function parameters match none of the branches, as their
	// qualifiers give a direction.
	if(iface_block && iface_block->interface!=var.interface)
		error(var, format("Mismatched interface qualifier '%s' inside '%s' block", var.interface, iface_block->interface));
	else if(scope==STRUCT || scope==FUNCTION)
		error(var, format("Interface qualifier not allowed on %s", describe(scope)));
	else if(scope==GLOBAL && var.interface=="uniform" && !var.block_declaration && features.target_api==VULKAN &&
		!get_image_type(&var))
		error(var, "Interface qualifier 'uniform' not allowed on non-opaque variable in global scope");
}

void DeclarationValidator::check_type(VariableDeclaration& var)
{
	TypeDeclaration* type = var.type_declaration;
	// Ends as the innermost basic kind: an array of bool vectors passes through ARRAY and VECTOR
	// to BOOL. It stays -1, which equals no kind, if the type is a struct or an image from the
	// start.
	int last_kind = -1;
	while(BasicTypeDeclaration* basic = Detail::basic(type))
	{
		last_kind = basic->kind;
		type = basic->base_type;
	}

	if(auto* image = as_image_type(type))
	{
		// Images may be global uniforms or function parameters. Struct members, block members and
		// locals are refused.
		if(scope==GLOBAL)
		{
			if(var.interface!="uniform")
				error(var, format("Type '%s' only allowed with uniform interface", image->name));
		}
		else if(scope!=FUNCTION_PARAM)
			error(var, format("Type '%s' not allowed on %s", image->name, describe(scope)));
	}
	else if(var.block_declaration)
	{
		if(stage->type==Stage::VERTEX && var.interface=="in")
			error(var, "Interface block not allowed on vertex shader input");
		else if(stage->type==Stage::FRAGMENT && var.interface=="out")
			error(var, "Interface block not allowed on fragment shader output");
	}
	else if(last_kind==BasicTypeDeclaration::VOID)
		error(var, "Type 'void' not allowed on variable");
	else
		check_bool(var, last_kind, type);
}

void DeclarationValidator::check_bool(VariableDeclaration& var, int last_kind, TypeDeclaration* type)
{
	/* What the compiler made of a declaration was refused with it; the
	built-in ones are valid.  Parameter directions are not stage interfaces. */
	bool block = (scope==INTERFACE_BLOCK);
	// Block members are checked even without a qualifier of their own, because the block gives
	// them its interface. Elsewhere a bool is fine unless the variable has an interface.
	if(var.source<1 || (!block && (var.interface.empty() || scope==FUNCTION_PARAM)))
		return;
	if(last_kind==BasicTypeDeclaration::BOOL || (as_struct_type(type) && holds_bool(type)))
		error(var, (block ? "Type 'bool' not allowed in an interface block" : "Type 'bool' not allowed on interface variable"));
}

void DeclarationValidator::check_initializer(VariableDeclaration& var)
{
	// Leaves global constants and locals as the only places for an initializer; a constant that
	// lacks one is reported by the visit.
	if(scope==GLOBAL && !var.constant)
		error(var, format("Initializer not allowed on non-constant %s", describe(scope)));
	else if(scope!=GLOBAL && scope!=FUNCTION)
		error(var, format("Initializer not allowed on %s", describe(scope)));
}

void DeclarationValidator::check_stage_requirements()
{
	// A missing qualifier has no place of its own to report, so the error is put on main, or else
	// on the first statement from the shader's own source.
	Node* anchor = nullptr;
	auto i = stage->functions.find("main()");
	if(i!=stage->functions.end() && i->second)
		anchor = i->second;
	else
	{
		for(const auto& s: stage->content.body)
			if(s->source>=1)
			{
				anchor = s.get();
				break;
			}
	}
	// A stage with nothing of its own is reported at its content.
	if(!anchor)
		anchor = &stage->content;

	// Vertex and fragment stages need no layout qualifiers and fall to the default.
	switch(stage->type)
	{
	case Stage::TESS_CONTROL:
		if(!have_output_vertex_count)
			error(*anchor, "No vertex count qualifier found on output");
		break;
	case Stage::TESS_EVAL:
		if(!have_input_primitive)
			error(*anchor, "No primitive type qualifier found on input");
		break;
	case Stage::GEOMETRY:
		// The three geometry checks are separate, so a shader with none of the qualifiers gets all
		// three errors.
		if(!have_input_primitive)
			error(*anchor, "No primitive type qualifier found on input");
		if(!have_output_primitive)
			error(*anchor, "No primitive type qualifier found on output");
		if(!have_output_vertex_count)
			error(*anchor, "No vertex count qualifier found on output");
		break;
	case Stage::COMPUTE:
		if(!have_local_size)
			error(*anchor, "No workgroup size qualifier found");
		break;
	default:
		break;
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
