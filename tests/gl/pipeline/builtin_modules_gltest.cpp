// Every built-in module that forms a program compiles and links on the
// driver, with all its specialisation constants false and all true.
#include <regex>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/program.h"
#include "gl/resources/resources.h"
#include "tests/gl/gl_device_test.h"

using namespace std;
using namespace Qor;
using namespace Qor::GL;

namespace {

using BuiltinModuleTest = QorTest::CheckedGLDeviceTest;

unique_ptr<GlslModule> load_builtin(const string& name)
{
	unique_ptr<IO::Seekable> io = Resources::get_builtins().open(name);
	if(!io)
		throw runtime_error(name+" not found");
	// The name goes to load_source along with the text.
	auto module = make_unique<GlslModule>();
	module->load_source(*io, name);
	return module;
}

/** Every specialisation constant of the module and its imports set to value. */
map<string, int> all_constants(const GlslModule& module, int value)
{
	// Matches declarations such as "layout(constant_id=1) const bool use_texture" and captures the
	// last word, use_texture. The [^)]* part lets further layout qualifiers follow the id.
	static const regex constant("constant_id\\s*=[^)]*\\)\\s*const\\s+\\w+\\s+(\\w+)");
	map<string, int> values;
	const string& text = module.get_source();
	// A default-constructed iterator marks the end. A name that matches twice simply sets the same
	// key again.
	for(sregex_iterator i(text.begin(), text.end(), constant), end; i!=end; ++i)
		values[(*i)[1]] = value;
	return values;
}

const char* const program_modules[] =
{
	"_ambientocclusion_combine.glsl", "_ambientocclusion_occlude.glsl", "_bloom_blur.glsl", "_bloom_combine.glsl",
	"_colorcurve.glsl"
};

/* The materials' and effects' modules that specialisation constants and the
built-in PI reach. */
const char* const specialized_modules[] =
{
	"unlit.glsl", "phong.glsl", "pbr_material.glsl", "splat.glsl", "occluder.glsl", "occluder_thsm.glsl",
	"_envmap_irradiance.glsl", "_envmap_specular.glsl", "_pbr_fresnel_lookup.glsl",
	"_sky_backdrop.glsl", "_sky_distant.glsl", "_sky_transmittance.glsl"
};

// The ASSERT returns from this function only, so a module that fails to load does not keep the
// callers' loops from trying the remaining ones.
void compile_and_link(const char* name)
{
	SCOPED_TRACE(name);
	unique_ptr<GlslModule> module;
	ASSERT_NO_THROW(module = load_builtin(name));
	// One module object serves both passes; only the constants differ between the two programs.
	for(int value: { 0, 1 })
	{
		SCOPED_TRACE(value);
		// Catching here reports the failure together with the traced module name and value, and
		// still lets the other value run.
		try
		{
			Program program(*module, all_constants(*module, value));
			EXPECT_TRUE(program.is_linked());
		}
		catch(const exception& e)
		{
			ADD_FAILURE() << e.what();
		}
	}
}

} // namespace

TEST_F(BuiltinModuleTest, ProgramsCompileAndLink)
{
	for(const char* name: program_modules)
		compile_and_link(name);
}

TEST_F(BuiltinModuleTest, SpecializedProgramsCompileAndLink)
{
	// A constant that guards a code path is tried both ways, so both branches reach the driver's
	// compiler.
	for(const char* name: specialized_modules)
		compile_and_link(name);
}

TEST_F(BuiltinModuleTest, SpecialisationChangesTheReflection)
{
	unique_ptr<GlslModule> unlit = load_builtin("unlit.glsl");
	Program plain(*unlit, { { "use_texture", 0 } });
	Program textured(*unlit, { { "use_texture", 1 } });
	// With use_texture at 0 the sampler must be missing from the reflection, not merely unused; at
	// 1 it must appear with its type and a binding that is not negative.
	EXPECT_EQ(nullptr, plain.get_reflect_data().find_uniform(Tag("color_tex")));
	EXPECT_EQ(SAMPLER_2D, textured.get_uniform_info(Tag("color_tex")).type);
	EXPECT_GE(textured.get_uniform_binding(Tag("color_tex")), 0);
}
