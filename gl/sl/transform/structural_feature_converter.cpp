#include "gl/sl/transform/structural_feature_converter.h"
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "core/format.h"
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/detail/statement_splitter.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** A version that no target reaches: the API lacks the feature. */
const Version NEVER(0xFFFF, 0);

/** Which overloads of a function an entry covers. */
enum ArgumentFilter
{
	ANY_ARGUMENTS,
	/** An argument of integer scalars. */
	INTEGER_ARGUMENTS,
	/** A boolean selector choosing between floating-point values. */
	FLOAT_BOOL_SELECT,
	/** A boolean selector choosing between integer or boolean values. */
	OTHER_BOOL_SELECT
};

struct FunctionVersion
{
	const char* name;
	/** The name is a prefix of a family of functions. */
	bool prefix;
	Version es;
	Version other;
	ArgumentFilter filter;
};

const FunctionVersion function_versions[] =
{
	{ "textureSize", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	// Image types came with GLSL 4.20, their size a version later.
	{ "imageSize", false, Version(3, 10), Version(4, 30), ANY_ARGUMENTS },
	{ "textureQueryLevels", false, NEVER, Version(4, 30), ANY_ARGUMENTS },
	{ "textureQueryLod", false, NEVER, Version(4, 0), ANY_ARGUMENTS },
	{ "textureSamples", false, NEVER, Version(4, 50), ANY_ARGUMENTS },
	{ "imageSamples", false, NEVER, Version(4, 50), ANY_ARGUMENTS },
	{ "bitfield", true, Version(3, 10), Version(4, 0), ANY_ARGUMENTS },
	{ "bitCount", false, Version(3, 10), Version(4, 0), ANY_ARGUMENTS },
	{ "findLSB", false, Version(3, 10), Version(4, 0), ANY_ARGUMENTS },
	{ "findMSB", false, Version(3, 10), Version(4, 0), ANY_ARGUMENTS },
	{ "texelFetch", true, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "textureGather", true, Version(3, 10), Version(4, 0), ANY_ARGUMENTS },
	{ "sinh", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "cosh", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "tanh", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "asinh", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "acosh", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "atanh", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "round", true, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "trunc", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "isnan", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "isinf", false, Version(3, 0), Version(1, 30), ANY_ARGUMENTS },
	{ "abs", false, Version(3, 0), Version(1, 30), INTEGER_ARGUMENTS },
	{ "sign", false, Version(3, 0), Version(1, 30), INTEGER_ARGUMENTS },
	{ "min", false, Version(3, 0), Version(1, 30), INTEGER_ARGUMENTS },
	{ "max", false, Version(3, 0), Version(1, 30), INTEGER_ARGUMENTS },
	{ "clamp", false, Version(3, 0), Version(1, 30), INTEGER_ARGUMENTS },
	{ "mix", false, Version(3, 0), Version(1, 30), FLOAT_BOOL_SELECT },
	{ "mix", false, Version(3, 10), Version(4, 50), OTHER_BOOL_SELECT },
	{ "outerProduct", false, Version(3, 0), Version(1, 20), ANY_ARGUMENTS },
	{ "transpose", false, Version(3, 0), Version(1, 20), ANY_ARGUMENTS },
	{ "inverse", false, Version(3, 0), Version(1, 50), ANY_ARGUMENTS },
	{ "determinant", false, Version(3, 0), Version(1, 50), ANY_ARGUMENTS },
	{ "fma", false, Version(3, 20), Version(4, 0), ANY_ARGUMENTS },
	{ "interpolateAt", true, Version(3, 20), Version(4, 0), ANY_ARGUMENTS },
	// Without the extension, OpenGL ES 2.0 has no derivatives.
	{ "dFdx", false, Version(3, 0), Version(1, 10), ANY_ARGUMENTS },
	{ "dFdy", false, Version(3, 0), Version(1, 10), ANY_ARGUMENTS },
	{ "fwidth", false, Version(3, 0), Version(1, 10), ANY_ARGUMENTS },
	{ "dFdxFine", false, NEVER, Version(4, 50), ANY_ARGUMENTS },
	{ "dFdyFine", false, NEVER, Version(4, 50), ANY_ARGUMENTS },
	{ "fwidthFine", false, NEVER, Version(4, 50), ANY_ARGUMENTS },
	{ "dFdxCoarse", false, NEVER, Version(4, 50), ANY_ARGUMENTS },
	{ "dFdyCoarse", false, NEVER, Version(4, 50), ANY_ARGUMENTS },
	{ "fwidthCoarse", false, NEVER, Version(4, 50), ANY_ARGUMENTS }
};

struct VariableVersion
{
	const char* name;
	/** The stage whose variable of the name it is; SHARED for every stage. */
	Stage::Type stage;
	Version es;
	Version other;
	/** What the message names, where the variable of other stages is not refused. */
	const char* what = nullptr;
};

/* Variables of a stage that needs a later version itself, such as those of
tessellation, come with the stage. */
const VariableVersion variable_versions[] =
{
	{ "gl_VertexID", Stage::SHARED, Version(3, 0), Version(1, 30) },
	{ "gl_InstanceID", Stage::SHARED, Version(3, 0), Version(1, 40) },
	{ "gl_ClipDistance", Stage::SHARED, NEVER, Version(1, 30) },
	// Geometry instancing came after geometry stages.
	{ "gl_InvocationID", Stage::GEOMETRY, Version(3, 20), Version(4, 0) },
	// GLSL ES has it in a geometry stage only with GL_EXT_geometry_point_size, in tessellation stages with GL_EXT_tessellation_point_size.
	{ "gl_PointSize", Stage::GEOMETRY, NEVER, Version(1, 50), "gl_PointSize in a geometry stage" },
	{ "gl_PointSize", Stage::TESS_CONTROL, NEVER, Version(4, 0), "gl_PointSize in a tess_control stage" },
	{ "gl_PointSize", Stage::TESS_EVAL, NEVER, Version(4, 0), "gl_PointSize in a tess_eval stage" },
	{ "gl_PointCoord", Stage::FRAGMENT, Version(1, 0), Version(1, 20) },
	{ "gl_PrimitiveID", Stage::FRAGMENT, Version(3, 20), Version(1, 50) },
	{ "gl_SampleID", Stage::FRAGMENT, Version(3, 20), Version(4, 0) },
	{ "gl_SamplePosition", Stage::FRAGMENT, Version(3, 20), Version(4, 0) },
	{ "gl_Layer", Stage::FRAGMENT, Version(3, 20), Version(4, 30) },
	// OpenGL ES 2.0 writes depth only with an extension.
	{ "gl_FragDepth", Stage::FRAGMENT, Version(3, 0), Version(1, 10) }
};

/** The operators of integers alone, which came with their integer types. */
const char* const integer_operators[] = { "%", "&", "|", "^", "<<", ">>", "~", "%=", "&=", "|=", "^=", "<<=", ">>=" };

BasicTypeDeclaration::Kind get_scalar_kind(const Expression& expr)
{
	TypeDeclaration* type = get_ultimate_base_type(expr.type);
	const BasicTypeDeclaration* basic = as_basic_type(type);
	return (basic ? basic->kind : BasicTypeDeclaration::VOID);
}

bool matches(ArgumentFilter filter, const FunctionCall& call)
{
	if(filter==ANY_ARGUMENTS)
		return true;
	if(call.arguments.empty())
		return false;
	if(filter==INTEGER_ARGUMENTS)
		return get_scalar_kind(*call.arguments.front())==BasicTypeDeclaration::INT;
	if(get_scalar_kind(*call.arguments.back())!=BasicTypeDeclaration::BOOL)
		return false;
	bool float_values = (get_scalar_kind(*call.arguments.front())==BasicTypeDeclaration::FLOAT);
	return float_values==(filter==FLOAT_BOOL_SELECT);
}

bool holds_struct(const StructDeclaration& strct)
{
	for(const NodePtr<Statement>& s: strct.members.body)
		if(const auto* member = dynamic_cast<const VariableDeclaration*>(s.get()))
			if(as_struct_type(get_ultimate_base_type(member->type_declaration)))
				return true;
	return false;
}

bool is_array(TypeDeclaration* type)
{
	const BasicTypeDeclaration* basic = as_basic_type(type);
	return basic && basic->kind==BasicTypeDeclaration::ARRAY;
}

bool begins_with(const std::string& text, const std::string& prefix)
{
	return !text.compare(0, prefix.size(), prefix);
}

const char* dimension_name(ImageTypeDeclaration::Dimensions d)
{
	switch(d)
	{
	case ImageTypeDeclaration::ONE: return "1D";
	case ImageTypeDeclaration::TWO: return "2D";
	case ImageTypeDeclaration::THREE: return "3D";
	default: return "Cube";
	}
}

/** For its scope, the user's node that a refusal without a place of its own
is reported at; generated nodes keep the outer one. */
class UserPlace
{
private:
	const Node*& place;
	const Node* outer;

public:
	UserPlace(const Node*& p, const Node& node): place(p), outer(p) { if(node.source>0) place = &node; }
	~UserPlace() { place = outer; }
	UserPlace(const UserPlace&) = delete;
	UserPlace& operator=(const UserPlace&) = delete;
};

} // namespace

void StructuralFeatureConverter::apply()
{
	if(!supports_stage(stage->type))
	{
		stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, stage->pragma_source, stage->pragma_line,
			format("Stage %s is not supported", Stage::get_stage_name(stage->type))));
		return;
	}

	stage->content.visit(*this);
	NodeRemover().apply(*stage, nodes_to_remove);
}

void StructuralFeatureConverter::visit(Block& block)
{
	bool top_level = (&block==&stage->content);
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		if(top_level)
		{
			insert_point = i;
			in_builtin = ((*i)->source<0);
		}
		(*i)->visit(*this);
	}
}

void StructuralFeatureConverter::visit(NodePtr<Expression>& expr)
{
	replacement = nullptr;
	take_first_component = false;
	if(!in_builtin)
	{
		// Only around the check: the expression may be replaced below.
		UserPlace place(user_place, *expr);
		check_type(expr->type);
	}
	expr->visit(*this);
	if(replacement)
		expr = std::move(replacement);
	else if(take_first_component)
	{
		// The old shadow functions return a vector; the source expects its first component.
		NodePtr<Swizzle> swizzle(new Swizzle);
		swizzle->source = expr->source;
		swizzle->line = expr->line;
		swizzle->oper = &Operator::get_operator(".", Operator::POSTFIX);
		swizzle->type = expr->type;
		swizzle->component_group = "x";
		swizzle->count = 1;
		swizzle->left = std::move(expr);
		expr = std::move(swizzle);
	}
	take_first_component = false;
}

void StructuralFeatureConverter::visit(VariableDeclaration& var)
{
	UserPlace place(user_place, var);
	bool split = false;
	if(var.block_declaration && var.block_declaration->block_name=="gl_PerVertex" && !in_builtin)
		split = check_per_vertex_redeclaration(var);

	if(var.block_declaration && !split)
	{
		bool push_constant = has_layout_qualifier(var.layout.get(), "push_constant") && features.target_api!=VULKAN;
		if(var.interface=="buffer")
			check_storage_block(var);
		else if(push_constant || !supports_interface_blocks(var.interface))
			convert_interface_block(var);
		else if(var.interface=="in" || var.interface=="out")
			check_block_members(var);
	}

	// A function's parameters say in and out too, but only globals are the stage's interface.
	bool global = (insert_point->get()==&var);
	bool type_refused = false;
	if(global && (var.interface=="in" || var.interface=="out"))
	{
		// A built-in output such as gl_FragDepth is not the colour output.
		bool colour_output = (stage->type==Stage::FRAGMENT && var.interface=="out" && !in_builtin);
		if(!supports_unified_interface_syntax() && colour_output)
		{
			// Only one output can be gl_FragColor; the others would be left undeclared.
			if(frag_out)
				require("more than one fragment output", Version(3, 0), Version(1, 30), nullptr, &var);
			frag_out = &var;
			nodes_to_remove.insert(&var);
			// gl_FragColor is a vec4; another type can't be assigned to it.
			if(var.type_declaration && var.type_declaration->name!="vec4")
				type_refused = !require("fragment output of type "+var.type_declaration->name, Version(3, 0), Version(1, 30),
					nullptr, &var);
		}
		// Arrays of attributes came with GLSL 1.50 and never to GLSL ES.
		if(stage->type==Stage::VERTEX && var.interface=="in" && var.array && !in_builtin)
			require("vertex input array "+var.name, NEVER, Version(1, 50));
		if(!colour_output && !in_builtin && !var.block_declaration)
			type_refused = !check_interface_type(var);
	}

	if(type_refused)
	{
		// Refused with the declaration: its type is not refused again, here or where it is read.
		quiet = true;
		check_type(var.type_declaration);
		quiet = false;
	}
	else if(!in_builtin)
		check_type(var.type_declaration);

	if(var.init_expression)
		check_whole_copy("copy of ", var.type_declaration);

	TraversingVisitor::visit(var);
}

void StructuralFeatureConverter::check_block_members(const VariableDeclaration& var)
{
	// A generated block copies one of the user's, which is checked where it is declared.
	if(in_builtin || !var.source)
		return;
	for(const NodePtr<Statement>& s: var.block_declaration->members.body)
		if(const VariableDeclaration* member = dynamic_cast<const VariableDeclaration*>(s.get()))
			check_interface_type(*member, &var);
}

bool StructuralFeatureConverter::check_interface_type(const VariableDeclaration& var, const VariableDeclaration* block)
{
	const std::string& interface = (block ? block : &var)->interface;
	TypeDeclaration* type = get_ultimate_base_type(var.type_declaration);
	if(!type)
		return true;
	std::string what = format("%s %s of type %s", (interface=="in" ? "input" : "output"), var.name, var.type_declaration->name);
	/* What the compiler made copies a declaration of the user's, which is
	refused at its line: an input the output of the stage before, an output
	the input it passes on.  It still raises the version of its own stage. */
	bool generated = (!var.source && !var.redeclared_source);
	bool ok = true;
	auto need = [&](const std::string& w, const Version& es, const Version& other)
	{
		bool met = (generated ? check_version(es, other) : require(w, es, other, nullptr, &var));
		ok &= met;
		return met;
	};
	bool integer = holds_integer(type);
	if(const StructDeclaration* strct = as_struct_type(type))
	{
		/* GLSL ES passes no loose struct holding an array between stages, nor
		one holding a struct into a stage or out of a vertex stage, nor arrays of
		structs between vertex and fragment stages, where no array is implied
		per vertex; a block member may be any of them.  An input the compiler
		made is refused at the output it reads. */
		if(need(what, Version(3, 0), Version(1, 50)) && is_es() && !block)
		{
			bool vertex_fragment = (interface=="in" ? stage->type==Stage::FRAGMENT : stage->type==Stage::VERTEX);
			const VariableDeclaration* reader = (interface=="out" ? var.linked_declaration : nullptr);
			bool made_reader = (reader && !reader->source && !reader->redeclared_source);
			if(Detail::holds_array(type))
				need(what+" holding an array", NEVER, NEVER);
			else if(holds_struct(*strct) && (interface=="in" || stage->type==Stage::VERTEX || made_reader))
				need(what+" holding a struct", NEVER, NEVER);
			else if(vertex_fragment && is_array(var.type_declaration))
				need(format("%s array %s of type %s", (interface=="in" ? "input" : "output"), var.name, strct->name), NEVER, NEVER);
		}
	}
	else if(integer)
		need(what, Version(3, 0), Version(1, 30));
	// Integers are flat whatever the source says; their type tells the version.
	if(!var.interpolation.empty() && !integer)
		need(var.interpolation+" "+what, (var.interpolation=="noperspective" ? NEVER : Version(3, 0)), Version(1, 30));
	return ok;
}

bool StructuralFeatureConverter::can_split_per_vertex_output(const VariableDeclaration& var) const
{
	if(var.interface!="out" || var.name.find(' ')==std::string::npos || var.layout)
		return false;
	for(const NodePtr<Statement>& s: var.block_declaration->members.body)
	{
		const VariableDeclaration* member = dynamic_cast<const VariableDeclaration*>(s.get());
		if(!member || member->layout || !member->interpolation.empty() || !member->sampling.empty() || !member->precision.empty())
			return false;
	}
	return true;
}

bool StructuralFeatureConverter::check_per_vertex_redeclaration(const VariableDeclaration& var)
{
	/* Older desktop targets can't redeclare the output block, but the only
	thing a plain redeclaration of it says, the sizes of its arrays, can be
	said by redeclaring gl_ClipDistance on its own, as the formatter writes it. */
	const StructDeclaration& block = *var.block_declaration;
	if(!is_es() && !check_version(Version(4, 10)) && can_split_per_vertex_output(var))
	{
		for(const NodePtr<Statement>& s: block.members.body)
			if(const VariableDeclaration* member = dynamic_cast<const VariableDeclaration*>(s.get()))
				if(member->name=="gl_ClipDistance" && member->redeclared_source && member->array_size &&
					!check_version(Version(1, 30)))
					report_at(member->name, get_requirement(member->name, NEVER, Version(1, 30)),
						member->redeclared_source, member->redeclared_line);
		return true;
	}

	// The block and its members stand for the user's redeclarations, whose lines they keep.
	const VariableDeclaration* place = (var.redeclared_source ? &var : nullptr);
	const VariableDeclaration* clip_distance = nullptr;
	for(const NodePtr<Statement>& s: block.members.body)
		if(const VariableDeclaration* member = dynamic_cast<const VariableDeclaration*>(s.get()))
			if(member->redeclared_source)
			{
				if(!place)
					place = member;
				if(member->name=="gl_ClipDistance")
					clip_distance = member;
			}
	if(is_es() && clip_distance)
		report_at("gl_ClipDistance", "gl_ClipDistance is not supported by GLSL ES", clip_distance->redeclared_source,
			clip_distance->redeclared_line);
	// A member redeclared on its own asks for the block only where the target could take the member.
	bool member_refused = (clip_distance && is_es() && place!=&var);
	if(!check_version(Version(3, 20), Version(4, 10)) && !member_refused)
		report_at("gl_PerVertex", get_requirement("gl_PerVertex", Version(3, 20), Version(4, 10)),
			(place ? place->redeclared_source : 0), (place ? place->redeclared_line : 0));
	return false;
}

void StructuralFeatureConverter::check_storage_block(VariableDeclaration& var)
{
	/* Loose buffer variables, as a uniform block's members become, are not
	GLSL: without storage blocks the target has no place for them. */
	if(supports_interface_blocks(var.interface))
		return;
	Version version = (is_es() ? Version(3, 10) : Version(4, 30));
	stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, var.source, var.line,
		format("Storage block '%s' requires GLSL %d.%02d", var.block_declaration->block_name, version.major, version.minor)));
	// Its layout would only be refused again, by a target without the layout syntax.
	var.layout = nullptr;
}

void StructuralFeatureConverter::convert_interface_block(VariableDeclaration& var)
{
	/* Blocks between stages have no extension to fall back on, and loose
	members would escape the checks and the locations of loose values: say
	which block is refused and where, with or without an instance name.  A
	block the compiler made copies one of the user's, refused at its line. */
	bool between_stages = (var.interface=="in" || var.interface=="out");
	bool named = (var.name.find(' ')==std::string::npos);
	const std::string& block_name = var.block_declaration->block_name;
	if(between_stages && (named || (!in_builtin && block_name!="gl_PerVertex")))
	{
		if(var.source)
		{
			const Version& v = features.glsl_version;
			stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, var.source, var.line,
				format("Interface block '%s': GLSL%s %d.%02d has no interface blocks between stages",
					block_name, (is_es() ? " ES" : ""), v.major, v.minor)));
		}
		return;
	}
	if(named)
	{
		report(var.name, (is_es() ? "Interface block instances require GLSL 3.00" :
			"ARB_uniform_buffer_object required for interface block instances"), &var);
		return;
	}

	StructDeclaration& strct = *var.block_declaration;
	for(NodePtr<Statement>& s: strct.members.body)
		if(VariableDeclaration* member = dynamic_cast<VariableDeclaration*>(s.get()))
		{
			member->interface = var.interface;
			// A loose uniform has no memory layout; the API hands its matrices over column after column.
			if(member->layout)
			{
				std::vector<Layout::Qualifier>& qualifiers = member->layout->qualifiers;
				qualifiers.erase(std::remove_if(qualifiers.begin(), qualifiers.end(), [](const Layout::Qualifier& q){
					return q.name=="row_major" || q.name=="column_major"; }), qualifiers.end());
				if(qualifiers.empty())
					member->layout = nullptr;
			}
		}
	strct.members.variables.clear();
	stage->content.body.splice(insert_point, strct.members.body);
	nodes_to_remove.insert(&var);
	nodes_to_remove.insert(&strct);
}

void StructuralFeatureConverter::visit(VariableReference& var)
{
	if(var.declaration && var.declaration->source<=0)
		check_builtin_variable(var.name, var);
	if(frag_out && var.declaration==frag_out && !supports_unified_interface_syntax())
	{
		var.name = "gl_FragColor";
		var.declaration = nullptr;
	}
	refers_to_removed = nodes_to_remove.count(var.declaration);
}

void StructuralFeatureConverter::visit(MemberAccess& access)
{
	// Members of the nameless built-in blocks are read as accesses.
	if(access.declaration && access.declaration->source<=0)
		check_builtin_variable(access.member, access);
	refers_to_removed = false;
	visit(access.left);
	if(refers_to_removed)
	{
		NodePtr<VariableReference> ref(new VariableReference);
		ref->name = access.member;
		replacement = std::move(ref);
		// An access around this one reads a member of the moved member.
		refers_to_removed = false;
	}
}

void StructuralFeatureConverter::visit(UnaryExpression& unary)
{
	check_operator(unary);
	TraversingVisitor::visit(unary);
}

void StructuralFeatureConverter::visit(BinaryExpression& binary)
{
	check_operator(binary);
	if(binary.variable_index && !in_builtin)
		check_variable_index(binary);
	TraversingVisitor::visit(binary);
}

void StructuralFeatureConverter::visit(Assignment& assign)
{
	UserPlace place(user_place, assign);
	if(Detail::is_token(assign.oper, "="))
		check_whole_copy("copy of ", assign.left->type);
	else
		check_operator(assign);
	visit(assign.left);
	visit(assign.right);
	if(frag_out && assign.target.declaration==frag_out && !supports_unified_interface_syntax())
		assign.target.declaration = nullptr;
}

void StructuralFeatureConverter::visit(FunctionCall& call)
{
	bool shadow_result = false;
	if(call.declaration && call.declaration->source==-1 && !in_builtin)
	{
		UserPlace place(user_place, call);
		check_builtin_call(call);
		shadow_result = take_first_component;
	}
	TraversingVisitor::visit(call);
	take_first_component = shadow_result;
}

void StructuralFeatureConverter::visit(FunctionDeclaration& func)
{
	UserPlace place(user_place, func);
	check_whole_copy("return type ", func.return_type_declaration);
	TraversingVisitor::visit(func);
}

void StructuralFeatureConverter::check_whole_copy(const std::string& what, TypeDeclaration* type)
{
	if(!in_builtin && type && Detail::holds_array(type))
		require(what+type->name, Version(3, 0), Version(1, 20));
}

void StructuralFeatureConverter::check_builtin_call(FunctionCall& call)
{
	take_first_component = false;
	if(!check_function_version(call))
		return;
	if(call.name=="textureQueryLevels" || call.name=="textureQueryLod" || begins_with(call.name, "bitfield"))
		return;
	if(!begins_with(call.name, "texture") || call.arguments.empty())
		return;
	const ImageTypeDeclaration* image = as_image_type(call.arguments.front()->type);
	if(!image || supports_unified_interface_syntax())
		return;

	std::string variant = call.name.substr(7);
	if(variant!="" && variant!="Proj" && variant!="Lod" && variant!="ProjLod")
	{
		require(call.name, Version(3, 0), Version(1, 30));
		return;
	}
	// Before the generic family, explicit levels of detail are for vertex stages only.
	if(stage->type!=Stage::VERTEX && (variant=="Lod" || variant=="ProjLod"))
	{
		require(call.name, Version(3, 0), Version(1, 30));
		return;
	}
	rename_texture_function(call, *image);
}

bool StructuralFeatureConverter::check_function_version(const FunctionCall& call)
{
	/* Asked for every call of a built-in function: the rows of a whole name
	are looked up, and only the few prefixes compared. */
	struct Index
	{
		std::unordered_map<std::string_view, std::vector<std::size_t>> names;
		std::vector<std::size_t> prefixes;
	};
	static const Index index = []
	{
		Index i;
		for(std::size_t j=0; j<std::size(function_versions); ++j)
		{
			if(function_versions[j].prefix)
				i.prefixes.push_back(j);
			else
				i.names[function_versions[j].name].push_back(j);
		}
		return i;
	}();

	const std::string& name = call.name;
	static const std::vector<std::size_t> none;
	auto i = index.names.find(name);
	const std::vector<std::size_t>& exact = (i!=index.names.end() ? i->second : none);
	// Both lists in table order, merged: the first matching row wins.
	auto e = exact.begin();
	auto p = index.prefixes.begin();
	while(e!=exact.end() || p!=index.prefixes.end())
	{
		std::size_t j;
		if(p==index.prefixes.end() || (e!=exact.end() && *e<*p))
			j = *e++;
		else if(begins_with(name, function_versions[*p].name))
			j = *p++;
		else
		{
			++p;
			continue;
		}
		const FunctionVersion& f = function_versions[j];
		if(matches(f.filter, call))
			return require(name, f.es, f.other);
	}
	return true;
}

void StructuralFeatureConverter::rename_texture_function(FunctionCall& call, const ImageTypeDeclaration& image)
{
	std::string name = (image.shadow ? "shadow" : "texture");
	name += dimension_name(image.dimensions);
	if(image.array)
	{
		name += "Array";
		if(image.dimensions==ImageTypeDeclaration::ONE || image.dimensions==ImageTypeDeclaration::TWO)
			check_extension(&Features::ext_texture_array);
	}
	call.name = name+call.name.substr(7);
	take_first_component = image.shadow;
}

void StructuralFeatureConverter::check_builtin_variable(const std::string& name, const Node& node)
{
	// Every name of the table is a built-in's; most references are not.
	if(in_builtin || name.compare(0, 3, "gl_"))
		return;
	for(const VariableVersion& v: variable_versions)
		if(name==v.name && (v.stage==Stage::SHARED || v.stage==stage->type))
			require((v.what ? v.what : name), v.es, v.other, nullptr, (node.source>0 ? &node : nullptr));
}

void StructuralFeatureConverter::check_operator(const Expression& expr)
{
	// Every integer operator starts with one of these; most operators do not.
	if(in_builtin || !expr.oper || !expr.oper->token[0] || !std::strchr("%&|^<>~", expr.oper->token[0]))
		return;
	for(const char* token: integer_operators)
		if(Detail::is_token(expr.oper, token))
			require(format("Operator '%s'", token), Version(3, 0), Version(1, 30), nullptr, (expr.source>0 ? &expr : nullptr));
}

void StructuralFeatureConverter::check_variable_index(const BinaryExpression& binary)
{
	/* GLSL 1.10, 1.20 and GLSL ES 1.00 leave such an index to the driver,
	which takes it (GLSL ES 1.00 a loop's index too); the refusal came with
	GLSL 1.30 and GLSL ES 3.00. */
	if(features.glsl_version<(is_es() ? Version(3, 0) : Version(1, 30)))
		return;
	TypeDeclaration* element = get_ultimate_base_type(binary.left->type);
	const Node* where = (binary.source>0 ? &binary : nullptr);
	if(const ImageTypeDeclaration* image = as_image_type(element))
	{
		require(format("Indexing an array of %s with a non-constant expression", (image->sampled ? "samplers" : "images")),
			Version(3, 20), Version(4, 0), &Features::arb_gpu_shader5, where);
		return;
	}
	const StructDeclaration* block = as_struct_type(element);
	if(!block || !block->block_declaration)
		return;
	// GLSL ES indexes arrays of storage blocks by constant expressions alone, even at 3.20.
	if(block->block_declaration->interface=="buffer")
		require("Indexing an array of storage blocks with a non-constant expression", NEVER, Version(4, 0), nullptr, where);
	else
		require("Indexing an array of uniform blocks with a non-constant expression", Version(3, 20), Version(4, 0),
			&Features::arb_gpu_shader5, where);
}

void StructuralFeatureConverter::check_type(TypeDeclaration* type)
{
	for(BasicTypeDeclaration* basic = as_basic_type(type); basic; basic = as_basic_type(basic->base_type))
		if(basic->kind==BasicTypeDeclaration::MATRIX && (basic->size&0xFFFF)!=(basic->size>>16))
			require(basic->name, Version(3, 0), Version(1, 20));
	type = get_ultimate_base_type(type);
	if(const ImageTypeDeclaration* image = as_image_type(type))
		check_image_type(*image);
	else if(const BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(basic->kind==BasicTypeDeclaration::INT && !basic->sign)
			require(basic->name, Version(3, 0), Version(1, 30));
	}
}

void StructuralFeatureConverter::check_image_type(const ImageTypeDeclaration& image)
{
	const std::string& name = (image.base_image ? image.base_image->name : image.name);
	bool cube = (image.dimensions==ImageTypeDeclaration::CUBE);
	if(is_es() && (image.dimensions==ImageTypeDeclaration::ONE || (!image.sampled && image.multisample)))
		report(name, format("%s is not supported by GLSL ES", name));
	else if(!image.sampled)
		require(name, Version(3, 10), Version(4, 20));
	else if(image.multisample)
		require(name, Version(3, image.array ? 20 : 10), Version(1, 50));
	else if(cube && image.array)
		require(name, Version(3, 20), Version(4, 0));
	else if(image.array)
		require(name, Version(3, 0), Version(1, 30), &Features::ext_texture_array);
	else if(image.dimensions==ImageTypeDeclaration::THREE || image.shadow)
		require(name, Version(3, 0), Version(1, cube ? 30 : 10));
}

bool StructuralFeatureConverter::require(const std::string& what, const Version& es, const Version& other, bool Features::*fallback, const Node* where)
{
	if(check_version(es, other))
		return true;
	if(fallback && !is_es() && check_extension(fallback))
		return true;
	report(what, get_requirement(what, es, other), where);
	return false;
}

std::string StructuralFeatureConverter::get_requirement(const std::string& what, const Version& es, const Version& other) const
{
	const Version& version = (is_es() ? es : other);
	if(version==NEVER)
		return format("%s is not supported by GLSL%s", what, (is_es() ? " ES" : ""));
	return format("%s requires GLSL %d.%02d", what, version.major, version.minor);
}

void StructuralFeatureConverter::report(const std::string& what, const std::string& message, const Node* where)
{
	if(!where)
		where = user_place;
	if(where)
		report_at(what, message, where->source, where->line);
	else
		report_at(what, message, 0, 0);
}

void StructuralFeatureConverter::report_at(const std::string& what, const std::string& message, int source, int line)
{
	if(reported.insert(what).second && !quiet)
		stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, source, line, message));
}

} // namespace SL
} // namespace GL
} // namespace Qor
