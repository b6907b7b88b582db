// The built-in shader modules and the coverage module: each compiles without a
// diagnostic, its imports come from the built-in files, and the names that
// programs, materials and effects set are declared as they expect.
#include <map>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/detail/builtin_table.h"
#include "gl/sl/module_cache.h"
#include "tests/gl/sl/builtin_module_texts.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace QorTest;

namespace {

// Direct imports of each module.
const std::map<std::string, std::vector<std::string>> module_imports =
{
	{ "qor_interface", {} },
	{ "flat_effect", {} },
	{ "cubemap_effect", {} },
	{ "lighting", {} },
	{ "shadow", { "lighting" } },
	{ "environment", {} },
	{ "common", { "qor_interface", "shadow" } },
	{ "cooktorrance", { "environment", "lighting", "shadow" } },
	{ "phong", { "qor_interface", "common", "lighting", "shadow", "environment" } },
	{ "pbr_material", { "qor_interface", "common", "cooktorrance" } },
	{ "splat", { "common", "cooktorrance" } },
	{ "unlit", { "qor_interface", "common" } },
	{ "occluder", { "qor_interface" } },
	{ "occluder_thsm", { "qor_interface", "occluder" } },
	{ "_bloom", {} },
	{ "_bloom_blur", { "flat_effect", "_bloom" } },
	{ "_bloom_combine", { "flat_effect", "_bloom" } },
	{ "_colorcurve", { "flat_effect" } },
	{ "_ambientocclusion", {} },
	{ "_ambientocclusion_occlude", { "flat_effect", "_ambientocclusion" } },
	{ "_ambientocclusion_combine", { "flat_effect", "_ambientocclusion" } },
	{ "_sky", {} },
	{ "_sky_transmittance", { "flat_effect", "_sky" } },
	{ "_sky_distant", { "flat_effect", "_sky" } },
	{ "_sky_backdrop", { "qor_interface", "_sky" } },
	{ "_pbr_prefilter", {} },
	{ "_pbr_fresnel_lookup", { "_pbr_prefilter" } },
	{ "_envmap_irradiance", { "cubemap_effect", "_pbr_prefilter" } },
	{ "_envmap_specular", { "cubemap_effect", "_pbr_prefilter" } }
};

// Adds the direct and indirect imports of a module to the set, but not the module itself.
// Recursion goes on only for a name that was not yet in the set, so shared imports are walked once
// and a cycle would end. For unlit the result is qor_interface, common, shadow and lighting, the
// last one reached through shadow. A name without an entry in module_imports makes at() throw.
void add_import_closure(const std::string& name, std::set<std::string>& closure)
{
	for(const std::string& i: module_imports.at(name))
		if(closure.insert(i).second)
			add_import_closure(i, closure);
}

// Every name that a stage declares as an input or output, in any scope.
std::set<std::string> get_interface_names(Stage& stage)
{
	// Uniforms and plain variables are passed over, since only names that cross from one stage to
	// the next matter to expect_resolved. Inputs count as well as outputs, because a later stage
	// may use an input that is passed through.
	std::set<std::string> names;
	for(VariableDeclaration* var: find_nodes<VariableDeclaration>(stage.content))
		if(var->interface=="in" || var->interface=="out")
			names.insert(var->name);
	return names;
}

/* Checks that a compiled module has no diagnostic and that every name, type
and call is resolved.  A later stage may use an output or a passed-through
input of an earlier stage without declaring it; the interface generator
declares those, so expressions that use such a name are left alone. */
void expect_resolved(Compiler& compiler)
{
	// Grows stage by stage, so the excuse works only in the order in which the module holds its
	// stages: a name must have been declared by a stage visited before the one that uses it.
	std::set<std::string> earlier_interfaces;
	for(Stage& stage: CompilerTestPeer::get_module(compiler).stages)
	{
		// Failures from here to the end of the iteration carry the stage name, which the messages
		// themselves don't mention.
		SCOPED_TRACE(Stage::get_stage_name(stage.type));
		// Any diagnostic is a failure, whatever its kind, even when the compile went through.
		for(const Diagnostic& d: stage.diagnostics)
			ADD_FAILURE() << d.message;

		// The references of this stage that have no declaration but whose name an earlier stage
		// has as input or output. An undeclared name that no earlier stage knows stays out of the
		// set and fails below.
		std::set<Node*> excused;
		for(VariableReference* ref: find_nodes<VariableReference>(stage.content))
			if(!ref->declaration && earlier_interfaces.count(ref->name))
				excused.insert(ref);
		for(Node* n: collect_nodes(stage.content))
		{
			// Only nodes with a positive source number are checked. describe_declarations draws
			// its line elsewhere and lets source 0 through, because it wants the generated
			// redeclarations of built-in blocks.
			if(n->source<=0)
				continue;
			// The walk over the subtree is repeated for each node, so it is done only when this
			// stage has something to excuse.
			if(!excused.empty())
			{
				bool uses_excused = false;
				for(Node* m: collect_nodes(*n))
					uses_excused = (uses_excused || excused.count(m));
				// The whole node is skipped, not just the reference inside it. Without a
				// declaration the reference may have no type, so a product that contains it may
				// have none either, and a call that takes it as argument can't be matched to an
				// overload.
				if(uses_excused)
					continue;
			}
			// Source name and line of the GLSL, such as "phong.glsl:12", so that a failure points
			// into the shader and not into this loop.
			std::string where = CompilerTestPeer::get_module(compiler).source_map.get_name(n->source)+":"+std::to_string(n->line);
			// The three checks are separate ifs and not a chain, so a node that matches more than
			// one of the types is held to each of them.
			if(auto* expr = dynamic_cast<Expression*>(n))
			{
				EXPECT_TRUE(expr->type) << where;
			}
			if(auto* ref = dynamic_cast<VariableReference*>(n))
			{
				EXPECT_TRUE(ref->declaration) << where << " " << ref->name;
			}
			if(auto* call = dynamic_cast<FunctionCall*>(n))
			{
				// A call that builds a value, such as vec3(1.0), needs no function declaration, so
				// the constructor flag is enough.
				EXPECT_TRUE(call->declaration || call->constructor) << where << " " << call->name;
			}
		}

		// The names are added after the checks, so a stage can't excuse its own undeclared names;
		// they count from the next stage on.
		std::set<std::string> names = get_interface_names(stage);
		earlier_interfaces.insert(names.begin(), names.end());
	}
}

} // namespace

// The parameter is a module name without ".glsl", one of the keys of module_imports.
class BuiltinModuleTest: public testing::TestWithParam<std::string>
{ };

// Compiles one module and compares its imports with module_imports in two ways: the full closure
// as the compiler recorded it, and the direct imports as the module's own text states them.
TEST_P(BuiltinModuleTest, CompilesWithItsImportsWithoutDiagnostics)
{
	const std::string name = GetParam();
	// The module's own file, also for a hosted module, whose compiled text further down is the
	// generated host instead. The direct imports at the end are read from this text.
	std::string text = read_builtin(name+".glsl");
	// read_builtin gives an empty string for a missing file. The text of a hosted module is never
	// empty, so without this check the missing file would show up only later and less clearly.
	ASSERT_FALSE(text.empty());

	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(get_compiled_text(name), get_source_name(name));
	compiler.compile(Compiler::MODULE);
	expect_resolved(compiler);

	// The main source first, then each module of the import closure once.
	const std::vector<std::string>& imported = CompilerTestPeer::get_imported(compiler);
	// Needed before begin()+1 and size()-1 below, which would be undefined or wrap around on an
	// empty list.
	ASSERT_FALSE(imported.empty());
	std::set<std::string> expected;
	add_import_closure(name, expected);
	// A host imports the module itself as well, so the module's name joins the expected set, along
	// with the other imports of the host and their closures. For cooktorrance that makes six
	// names: environment, lighting, shadow, common, cooktorrance and qor_interface.
	if(get_hosted_modules().count(name))
		for(const std::string& m: get_hosted_modules().at(name))
		{
			expected.insert(m);
			add_import_closure(m, expected);
		}
	// The set leaves out the first entry, the main source, and ignores the order in which the
	// imports were loaded.
	EXPECT_EQ(expected, std::set<std::string>(imported.begin()+1, imported.end()));
	// A set hides repeats, so the plain count is compared too: a module imported twice would pass
	// the check above but make this one fail.
	EXPECT_EQ(imported.size()-1, expected.size());

	// A separate parse of the module's own text, outside the compiler used above. For a hosted
	// module the imports of the host would otherwise be taken for those of the module.
	ModuleCache cache;
	std::vector<std::string> direct;
	for(Import* import: find_nodes<Import>(cache.add_module(text, name+".glsl").shared.content))
		direct.push_back(import->module);
	// Vectors are compared, so the order of the import statements counts: phong must import
	// qor_interface before common, as its entry in module_imports says.
	EXPECT_EQ(module_imports.at(name), direct);
}

// One test for each key of module_imports, so a new entry there is tested without a change here.
// The coverage module isn't among them and has its own test below.
INSTANTIATE_TEST_SUITE_P(Modules, BuiltinModuleTest, testing::ValuesIn([]{
		std::vector<std::string> names;
		for(const auto& m: module_imports)
			names.push_back(m.first);
		return names;
	}()),
	[](const testing::TestParamInfo<std::string>& info){
		// "_bloom" becomes "effect_bloom", and a name without a leading underscore is used as it
		// is.
		std::string n = info.param;
		return (n[0]=='_' ? "effect"+n : n);
	});

TEST(BuiltinModules, EveryModuleIsABuiltinFile)
{
	// The library and effect modules are the built-in shader files besides the declarations.
	std::set<std::string> files;
	// Both tables end with an entry whose name is null, which is what stops the inner loop.
	for(const auto* table: { GL::Internal::builtin_data_files, GL::Internal::shaderlib_files })
		for(; table->name; ++table)
		{
			std::string name = table->name;
			// The length is tested first because size()-5 would wrap around for a shorter name.
			// "phong.glsl" has ten characters, so the last five are compared and the first five,
			// "phong", go into the set.
			if(name.size()>5 && name.compare(name.size()-5, 5, ".glsl")==0 && name!="_builtin.glsl")
				files.insert(name.substr(0, name.size()-5));
		}
	std::set<std::string> modules;
	for(const auto& m: module_imports)
		modules.insert(m.first);
	// Comparing the sets works in both directions: it fails for a built-in file without an entry
	// in module_imports and for an entry without a file.
	EXPECT_EQ(modules, files);
}

// Compiles the coverage module with the optimiser off and counts the resolved function calls, in
// total, by stage and by distinct declaration. When overloads are added or removed, the module and
// the numbers below have to change together.
TEST(CoverageModule, CallsEveryBuiltinOverloadOnce)
{
	std::string text = read_coverage_module();
	// The text must begin with this marker. A file that can't be read gives an empty text, where
	// find returns npos, so that case stops here too.
	ASSERT_EQ(0U, text.find("// Generated by "));

	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, "coverage.glsl");
	// The optimiser inlines built-in definitions; count the calls as written.
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::MODULE);
	expect_resolved(compiler);

	// operator[] gives zero for a stage without calls, so a missing stage shows as a wrong count.
	std::map<Stage::Type, unsigned> calls_per_stage;
	// Holds declarations and not names, so two overloads of one function count as two.
	std::set<const FunctionDeclaration*> called;
	unsigned n_calls = 0;
	for(Stage& stage: CompilerTestPeer::get_module(compiler).stages)
		for(FunctionCall* call: find_nodes<FunctionCall>(stage.content))
			if(!call->constructor && call->declaration)
			{
				// Any resolved call that is not a constructor gets here, including one to a
				// function that the module itself defines. A helper function called in
				// coverage.glsl would therefore raise the total above 569.
				++n_calls;
				++calls_per_stage[stage.type];
				called.insert(call->declaration);
			}
	// 521 shared overloads and 48 fragment-only ones; the geometry stage's
	// EmitVertex and EndPrimitive are left to the cube map effect.
	EXPECT_EQ(521U+48U, n_calls);
	// Equal numbers mean that no declaration was called a second time. The total alone would miss
	// a repeated call that makes up for a missing one.
	EXPECT_EQ(n_calls, called.size());
	// The 540 calls are the 48 fragment-only overloads and 492 of the shared ones. The other 29
	// shared overloads are called in the compute stage, and 540+29 gives the 569 above.
	EXPECT_EQ(540U, calls_per_stage[Stage::FRAGMENT]);
	EXPECT_EQ(29U, calls_per_stage[Stage::COMPUTE]);
}

namespace {

// The size is given as written and not evaluated: "[3]" for a literal, "[max_lights]" for a named
// constant. An array without a size, such as shd_world_matrix, gives "[]", and so does a size that
// is any other expression.
std::string describe_array(const VariableDeclaration& var)
{
	if(!var.array)
		return std::string();
	if(auto* literal = dynamic_cast<const Literal*>(var.array_size.get()))
		return "["+literal->token+"]";
	if(auto* ref = dynamic_cast<const VariableReference*>(var.array_size.get()))
		return "["+ref->name+"]";
	return "[]";
}

// Members appear in the order of their declaration, so swapping two of them in the shader breaks
// the expected text. Type, name and array size are shown, but no qualifier that a member may have.
std::string describe_members(const Block& members)
{
	std::string text = " {";
	for(const auto& s: members.body)
		if(auto* member = dynamic_cast<const VariableDeclaration*>(s.get()))
			text += " "+member->type+" "+member->name+describe_array(*member)+";";
	return text+" }";
}

// A declaration in one line, such as "layout(set=0) uniform Lighting { vec4 ambient_color; }".
std::string describe(const VariableDeclaration& var, const StructDeclaration* block = nullptr)
{
	// The parts are joined in a fixed order: layout, const, interface, then either the block or
	// the type and name. The expected texts in DeclareTheirInterfaces are compared as whole
	// strings, so a change to a space or a separator here affects those rows too.
	std::string text;
	if(var.layout)
	{
		std::string qualifiers;
		for(const Layout::Qualifier& q: var.layout->qualifiers)
		{
			qualifiers += (qualifiers.empty() ? "" : ", ")+q.name;
			// A negative constant_id is shown as "auto", which keeps the expected text free of a
			// number. A qualifier without a value stands alone, as in "layout(push_constant)".
			if(q.has_value)
				qualifiers += "="+(q.name=="constant_id" && q.value<0 ? std::string("auto") : std::to_string(q.value));
		}
		text = "layout("+qualifiers+") ";
	}
	if(var.constant)
		text += "const ";
	if(!var.interface.empty())
		text += var.interface+" ";
	if(block)
	{
		// The block name stands in for the type of the variable. The instance name follows only if
		// it has no space; a GLSL identifier can't contain one, so a name with a space was not
		// written in the shader. Blocks of that kind read like "uniform CubeParams { mat3
		// faces[6]; }".
		text += block->block_name;
		if(var.name.find(' ')==std::string::npos)
			text += " "+var.name+describe_array(var);
		return text+describe_members(block->members);
	}
	text += var.type+" "+var.name+describe_array(var);
	// Only a literal initialiser is shown, as in "const int max_lights = 6". Any other expression
	// leaves no trace in the text, so the rows can't check it.
	if(auto* literal = dynamic_cast<const Literal*>(var.init_expression.get()))
		text += " = "+literal->token;
	return text;
}

// Parameters are reduced to their types, joined by commas without spaces, as in "virtual float
// get_shadow_factor(int,vec4)". Renaming a parameter in the shader therefore leaves the text
// unchanged, while a change of its type doesn't.
std::string describe(const FunctionDeclaration& func)
{
	std::string params;
	for(const auto& p: func.parameters)
		params += (params.empty() ? "" : ",")+p->type;
	return (func.is_virtual ? "virtual " : "")+func.return_type+" "+func.name+"("+params+")"
		+(func.is_override ? " override" : "");
}

// The top-level declarations of a section that its module's sources made,
// each prefixed by the section ("" for the shared one).
void describe_declarations(std::set<std::string>& found, Stage& stage, const std::string& prefix)
{
	// Interface blocks met so far, by the name of their struct. They are held back here because a
	// block is described with the variable that has it as type, which must come later in the
	// section to find it.
	std::map<std::string, const StructDeclaration*> blocks;
	for(const auto& s: stage.content.body)
	{
		// Redeclared built-in blocks become generated nodes of source 0.
		if(s->source<0)
			continue;
		if(auto* strct = dynamic_cast<StructDeclaration*>(s.get()))
		{
			// An empty block name marks an ordinary struct, which gets a line of its own.
			if(strct->block_name.empty())
				found.insert(prefix+"struct "+strct->name+describe_members(strct->members));
			else
				blocks[strct->name] = strct;
		}
		else if(auto* var = dynamic_cast<VariableDeclaration*>(s.get()))
		{
			// The block may come from the map or from the variable's own block_declaration. If
			// both have none, the pointer is null and describe writes a plain variable.
			auto i = blocks.find(var->type);
			found.insert(prefix+describe(*var, (i!=blocks.end() ? i->second : var->block_declaration)));
		}
		else if(auto* func = dynamic_cast<FunctionDeclaration*>(s.get()))
			found.insert(prefix+describe(*func));
	}
}

} // namespace

// The names that materials, lighting, effects and the vertex setup rely on,
// with their sets, locations and specialisation constants.
TEST(BuiltinModules, DeclareTheirInterfaces)
{
	// A module and the lines that describe must produce for it, character for character. A
	// declaration in a stage starts with the stage name, as in "vertex: void main()"; one in the
	// shared section has no prefix.
	struct Row { const char* module; std::vector<std::string> declarations; };
	const std::string object_transform = "layout(push_constant) uniform ObjectTransform { mat4 world_obj_matrix; mat3 world_obj_normal_matrix; }";
	const std::string camera_transform = "layout(set=0) uniform CameraTransform { mat4 eye_world_matrix; mat4 world_eye_matrix; mat4 clip_eye_matrix; mat4 eye_clip_matrix; }";
	const std::string alpha_cutoff = "struct AlphaCutoffParams { float cutoff; float feather; }";
	// spec("use_fog") gives "layout(constant_id=auto) const bool use_fog = false", so each
	// constant listed this way must be a bool that is off by default and has no fixed id.
	auto spec = [](const char* name){ return "layout(constant_id=auto) const bool "+std::string(name)+" = false"; };
	// sampler("1", "sampler2D", "normal_map") gives "layout(set=1) uniform sampler2D normal_map".
	auto sampler = [](const char* set, const char* type, const char* name){
		return "layout(set="+std::string(set)+") uniform "+type+" "+name; };
	const Row rows[] =
	{
		{ "qor_interface", { object_transform, camera_transform,
			"vertex: layout(location=0) in vec4 vertex", "vertex: layout(location=1) in vec4 color",
			"vertex: layout(location=2) in vec3 normal", "vertex: layout(location=3) in vec3 tangent",
			"vertex: layout(location=4) in uvec4 group", "vertex: layout(location=5) in vec4 weight",
			"vertex: layout(location=6) in vec4 texcoord", "vertex: layout(location=7) in vec4 texcoord1",
			"vertex: layout(location=8) in vec4 texcoord2", "vertex: layout(location=9) in vec4 texcoord3",
			"vertex: layout(location=13) in vec4 instance_transform[3]" } },
		{ "flat_effect", { "vertex: layout(location=0) in vec4 vertex", "vertex: void main()" } },
		{ "cubemap_effect", { "uniform CubeParams { mat3 faces[6]; }", "vertex: layout(location=0) in vec4 vertex",
			"geometry: void main()" } },
		{ "lighting", { "struct LightSourceParameters { vec4 position; vec3 color; int type; vec3 attenuation; }",
			"const int max_lights = 6",
			"layout(set=0) uniform Lighting { LightSourceParameters light_sources[max_lights]; vec4 ambient_color; vec4 fog_color; float fog_density; }",
			"fragment: struct IncomingLight { vec3 direction; vec3 color; }",
			"fragment: virtual IncomingLight get_incoming_light(int,vec3)" } },
		{ "shadow", { "struct ShadowParameters { int type; float darkness; int matrix_index; vec4 region; vec2 bias; }",
			"layout(set=0) uniform ShadowMap { ShadowParameters shadows[max_lights]; mat4 shd_world_matrix[]; }",
			sampler("0", "sampler2DShadow", "shadow_map"), spec("use_shadow_map"),
			"fragment: virtual float get_shadow_factor(int,vec4)" } },
		{ "environment", { "layout(set=0) uniform EnvMap { mat4 env_world_matrix; mat4 world_env_matrix; mat4 env_projection_matrix; mat4 env_projection_inverse; }",
			sampler("0", "samplerCube", "environment_map"), sampler("0", "samplerCube", "environment_depth"),
			sampler("0", "samplerCube", "irradiance_map"),
			"fragment: virtual vec3 get_environment_sample(vec3,float)", "fragment: bool is_env_obscured(vec3)",
			"fragment: virtual vec3 get_environment_sample(vec3,vec3,float)",
			"fragment: virtual vec3 get_reflection(vec3,vec3)", "fragment: virtual vec3 get_reflection(vec3,vec3,vec3)",
			"fragment: virtual vec3 get_irradiance_sample(vec3)" } },
		{ "common", { alpha_cutoff, sampler("1", "sampler2D", "normal_map"), spec("use_instancing"),
			spec("use_normal_map"), spec("use_alpha_cutoff"),
			"vertex: virtual vec4 get_vertex_position()", "vertex: virtual vec3 get_vertex_normal()",
			"vertex: virtual mat4 get_vertex_transform()", "vertex: virtual mat3 get_normal_transform()",
			"vertex: void standard_transform()", "vertex: virtual void custom_transform()", "vertex: void main()",
			"fragment: layout(location=0) out vec4 frag_color", "fragment: virtual vec3 get_fragment_normal()",
			"fragment: float apply_alpha_cutoff(float,AlphaCutoffParams)", "fragment: vec3 apply_fog(vec3)" } },
		{ "cooktorrance", { sampler("1", "sampler2D", "fresnel_lookup"), spec("use_image_based_lighting"),
			"fragment: vec3 lambert_diffuse(vec3)", "fragment: float normal_distribution_ggxtr(vec3,vec3,float)",
			"fragment: float geometry_schlick_ggx(vec3,vec3,float)", "fragment: float geometry_smith(vec3,vec3,vec3,float)",
			"fragment: vec3 fresnel_schlick(vec3,vec3,vec3,float)",
			"fragment: vec3 cooktorrance_one_light_direct(vec3,vec3,vec3,vec3,float,float)",
			"fragment: vec3 cooktorrance_environment(vec3,vec3,vec3,float,float)",
			"fragment: vec3 cooktorrance_lighting(vec3,vec3,vec3,float,float,float)" } },
		{ "phong", { "struct BasicMaterialParameters { vec4 diffuse; vec4 specular; vec4 emission; float shininess; float reflectivity; }",
			"layout(set=1) uniform BasicMaterial { BasicMaterialParameters basic_material; AlphaCutoffParams alpha_cutoff; }",
			sampler("1", "sampler2D", "diffuse_map"), sampler("1", "sampler2D", "specular_map"),
			sampler("1", "sampler2D", "shininess_map"), sampler("1", "sampler2D", "emission_map"),
			sampler("1", "sampler2D", "reflectivity_map"), spec("use_diffuse_map"), spec("use_specular"),
			spec("use_specular_map"), spec("use_shininess_map"), spec("use_emission"), spec("use_emission_map"),
			spec("use_reflectivity"), spec("use_reflectivity_map"),
			"fragment: virtual vec4 get_diffuse_color()", "fragment: virtual vec3 get_specular_color()",
			"fragment: virtual float get_shininess_value()", "fragment: virtual vec3 get_emission_color()",
			"fragment: virtual float get_reflectivity_value()", "fragment: vec3 phong_ambient(vec3)",
			"fragment: vec3 phong_one_light(vec3,vec3,vec3,vec3,vec3,vec3,float)",
			"fragment: vec3 phong_lighting(vec3,vec3,vec3,vec3,float)", "fragment: void main()" } },
		{ "pbr_material", { "struct PbrMaterialParameters { vec4 base_color; vec4 tint; vec4 emission; float metalness; float roughness; }",
			"layout(set=1) uniform PbrMaterial { PbrMaterialParameters pbr_material; AlphaCutoffParams alpha_cutoff; }",
			sampler("1", "sampler2D", "base_color_map"), sampler("1", "sampler2D", "metalness_map"),
			sampler("1", "sampler2D", "roughness_map"), sampler("1", "sampler2D", "occlusion_map"),
			sampler("1", "sampler2D", "emission_map"), spec("use_base_color_map"), spec("use_metalness_map"),
			spec("use_roughness_map"), spec("use_occlusion_map"), spec("use_emission"), spec("use_emission_map"),
			"fragment: virtual vec4 get_base_color()", "fragment: virtual float get_metalness_value()",
			"fragment: virtual float get_roughness_value()", "fragment: virtual float get_occlusion_value()",
			"fragment: virtual vec3 get_emission_color()", "fragment: void main()" } },
		{ "splat", { "const int max_materials = 128",
			"layout(set=1) uniform SplatMaterial { vec4 splat_base_color[max_materials]; vec4 splat_tint[max_materials]; "
				"vec4 splat_emission[max_materials]; float splat_metalness[max_materials]; float splat_roughness[max_materials]; "
				"int splat_base_color_layer[max_materials]; int splat_normal_layer[max_materials]; "
				"int splat_metalness_layer[max_materials]; int splat_roughness_layer[max_materials]; "
				"int splat_occlusion_layer[max_materials]; int splat_emission_layer[max_materials]; }",
			sampler("1", "sampler2DArray", "base_color_array"), sampler("1", "sampler2DArray", "normal_array"),
			sampler("1", "sampler2DArray", "metalness_array"), sampler("1", "sampler2DArray", "roughness_array"),
			sampler("1", "sampler2DArray", "occlusion_array"), sampler("1", "sampler2DArray", "emission_array"),
			spec("use_base_color_map"), spec("use_metalness_map"), spec("use_roughness_map"),
			spec("use_occlusion_map"), spec("use_emission"), spec("use_emission_map"), "fragment: void main()" } },
		{ "unlit", { "struct UnlitMaterialParameters { vec4 color; }",
			"layout(set=1) uniform UnlitMaterial { UnlitMaterialParameters unlit_material; AlphaCutoffParams alpha_cutoff; }",
			sampler("1", "sampler2D", "color_tex"), spec("use_texture"), spec("use_vertex_color"), spec("use_fog"),
			"fragment: virtual vec4 get_color()", "fragment: void main()" } },
		{ "occluder", { "layout(set=1) uniform AlphaCutoff { float alpha_cutoff; }", sampler("1", "sampler2D", "alpha_map"),
			spec("use_alpha_cutoff"), spec("use_instancing"), "vertex: virtual vec4 get_vertex_position()",
			"vertex: virtual mat4 get_vertex_transform()", "vertex: virtual void clipping(vec3)", "vertex: void main()",
			"fragment: layout(location=0) out vec4 frag_color", "fragment: void main()" } },
		{ "occluder_thsm", { "vertex: out gl_PerVertex { vec4 gl_Position; float gl_PointSize; float gl_ClipDistance[2]; }",
			"vertex: void clipping(vec3) override" } },
		{ "_bloom", { sampler("2", "sampler2D", "source"), sampler("2", "sampler2D", "blurred"),
			"layout(set=2) uniform BloomParams { float factors[19]; int size; float strength; }",
			"layout(set=2) uniform BloomPerPassParams { vec2 delta; }" } },
		{ "_bloom_blur", { "fragment: layout(location=0) out vec4 frag_color", "fragment: void main()" } },
		{ "_bloom_combine", { "fragment: layout(location=0) out vec4 frag_color", "fragment: void main()" } },
		{ "_colorcurve", { "layout(set=2) uniform ToneMapping { float exposure; vec3 brightness_response; }",
			sampler("2", "sampler2D", "source"), sampler("2", "sampler1D", "curve"),
			"fragment: layout(location=0) out vec4 frag_color", "fragment: void main()" } },
		{ "_ambientocclusion", { "const int max_samples = 128", camera_transform,
			sampler("2", "sampler2D", "source"), sampler("2", "sampler2D", "depth"),
			sampler("2", "sampler2D", "occlusion"), sampler("2", "sampler2D", "rotate"),
			"layout(set=2) uniform AmbientOcclusionParams { float darkness; vec3 sample_points[max_samples]; int n_samples; float occlusion_radius; float edge_depth_threshold; }",
			"fragment: vec3 project(vec3)", "fragment: vec3 unproject(vec3)",
			"fragment: vec3 get_fragment_position(vec2)", "fragment: vec3 get_slope(vec3,vec3,vec3)" } },
		{ "_ambientocclusion_occlude", { "fragment: layout(location=0) out float frag_out", "fragment: void main()" } },
		{ "_ambientocclusion_combine", { "fragment: layout(location=0) out vec4 frag_color", "fragment: void main()" } },
		{ "_sky", { "struct AtmosphericEvents { vec3 rayleigh_scatter; vec3 mie_scatter; vec3 mie_absorb; vec3 ozone_absorb; }",
			"layout(set=2) uniform Atmosphere { AtmosphericEvents events; float rayleigh_density_decay; float mie_density_decay; "
				"float ozone_band_center; float ozone_band_extent; float planet_radius; float atmosphere_thickness; vec3 ground_albedo; int n_steps; }",
			"layout(set=2) uniform View { float view_height; vec4 light_color; vec3 light_dir; }",
			"struct OpticalPathInfo { vec3 optical_depth; vec3 luminance; }", "const float mie_asymmetry = 0.8",
			sampler("2", "sampler2D", "transmittance_lookup"), "float ray_sphere_intersect(vec3,vec3,float)",
			"fragment: OpticalPathInfo raymarch_path(float,vec3)" } },
		{ "_sky_transmittance", { "fragment: layout(location=0) out vec3 frag_color", "fragment: void main()" } },
		{ "_sky_distant", { "fragment: layout(location=0) out vec3 frag_color", "fragment: void main()" } },
		{ "_sky_backdrop", { sampler("2", "sampler2D", "distant"), "vertex: void main()",
			"fragment: layout(location=0) out vec4 frag_color", "fragment: void main()" } },
		{ "_pbr_prefilter", { "layout(push_constant) uniform PrecalcParams { int n_samples; float roughness; }",
			sampler("0", "samplerCube", "environment_map"), "vec2 hammersley(int,int)", "vec3 uv_to_hemisphere(float,float)",
			"vec3 ndist_ggxtr_importance_sample(vec2,float)" } },
		{ "_pbr_fresnel_lookup", { "vertex: layout(location=0) in vec4 vertex", "vertex: void main()",
			"fragment: layout(location=0) out vec2 frag_out", "fragment: void main()" } },
		{ "_envmap_irradiance", { "fragment: layout(location=0) out vec3 frag_color", "fragment: void main()" } },
		{ "_envmap_specular", { "fragment: layout(location=0) out vec3 frag_color", "fragment: void main()" } }
	};

	// Collects the modules that have a row, for the count at the end; a module listed twice counts
	// once.
	std::set<std::string> modules;
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.module);
		modules.insert(row.module);
		Compiler compiler(Features::latest(OPENGL));
		compiler.set_source(get_compiled_text(row.module), get_source_name(row.module));
		// The shared section as written: the compile hands its statements on to the stages.
		std::set<std::string> found;
		// The reference is used on both sides of the compile: the shared section is described
		// before it and the stages after it, all into the same set. The stage prefix keeps equal
		// declarations of different sections apart.
		SL::Module& module = CompilerTestPeer::get_module(compiler);
		describe_declarations(found, module.shared, std::string());
		// What the module declares, before the optimiser drops what it leaves unused.
		CompilerTestPeer::set_run_optimizer(compiler, false);
		compiler.compile(Compiler::MODULE);
		// This has to follow the compile, when the stages have received the shared statements and
		// their own are complete.
		for(Stage& stage: module.stages)
			describe_declarations(found, stage, std::string(Stage::get_stage_name(stage.type))+": ");
		// The check goes one way: each listed line must be found, while further declarations in
		// the module are no failure. A miss prints all that was found, so a line that differs in a
		// detail can be spotted.
		for(const std::string& d: row.declarations)
			EXPECT_TRUE(found.count(d)) << d << [&]{ std::string s; for(auto& f: found) s += "\n  "+f; return s; }();
	}
	// Fails when a module is added to module_imports without a row here.
	EXPECT_EQ(module_imports.size(), modules.size());
}
