// The demo's built data on Mesa, once from the data folder and once from the pack: every file loads
// as the type its suffix selects, every program links and its stages pass glslangValidator, and the
// programs, font and pictures have what the demo's classes ask of them.
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/fs/path.h"
#include "core/io/buffered_file.h"
#include <unistd.h>
#include "datafile/collection_item_type.h"
#include "datafile/directory_source.h"
#include "datafile/pack_source.h"
#include "datafile/parser.h"
#include "demoscene/fade_overlay.h"
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/data_type.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/object.h"
#include "gl/render/offscreen_view.h"
#include "gl/resources/resources.h"
#include "gl/sequence/postprocessor.h"
#include "gl/sequence/sequence.h"
#include "gl/sequence/sequence_builder.h"
#include "gl/sequence/sequence_template.h"
#include "gl/frame_format.h"
#include "gl/sl/compiler.h"
#include "gl/sl/stage.h"
#include "gl/texture_2d.h"
#include "demoscene/film_grain.h"
#include "demoscene/resources.h"
#include "demoscene/vignette.h"
#include "tests/demoscene/scratch_dir.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/sl/glslang.h"

using namespace Qor::GL;

namespace {

// The names come from the folder in both runs, so the Pack run asks the pack for each file the
// folder holds. Sorting makes the order independent of the file system. A folder that cannot be
// opened gives an empty list, which EveryFileLoadsAsItsType catches by its count.
std::vector<std::string> data_files()
{
	std::vector<std::string> names;
	if(DIR* d = opendir(QOR_DEMO_DATA_DIR))
	{
		while(dirent* e = readdir(d))
			if(e->d_name[0]!='.')
				names.push_back(e->d_name);
		closedir(d);
	}
	std::sort(names.begin(), names.end());
	return names;
}

bool ends_with(const std::string& s, const std::string& tail)
{
	// The size test has to come first: for "a.png" and ".object" the subtraction would wrap around
	// to a huge position.
	return s.size()>=tail.size() && s.compare(s.size()-tail.size(), tail.size(), tail)==0;
}

// Modules that others import; they have no program of their own.
bool is_library(const std::string& name)
{
	return name[0]=='_';
}

// Registers the framework's post-processors as the launcher does, once per process.
void register_postprocessors()
{
	// Each DataResources calls this and each test case builds its own, so the flag keeps later
	// cases in the same process from adding the types again.
	static bool done = false;
	if(done)
		return;
	PostProcessor::Template::Registry& registry = PostProcessor::Template::get_registry();
	registry.add_type<Qor::DemoScene::FilmGrain::Template>("film_grain");
	registry.add_type<Qor::DemoScene::Vignette::Template>("vignette");
	done = true;
}

/// The demo's resources opened in a folder that holds either "data" or only "lp6.qdp", which stays
/// the working folder while they live: the sources open their files by relative names.
class DataResources
{
	// Declared first, hence destroyed last, after the destructor's body has released the resources
	// and left the folder.
	QorTest::ScratchDir dir;
	std::string old_cwd;
	std::unique_ptr<Qor::DemoScene::Resources> res;

public:
	explicit DataResources(bool from_pack)
	{
		register_postprocessors();
		const std::string target = from_pack ? QOR_DEMO_PACK : QOR_DEMO_DATA_DIR;
		char cwd[4096];
		// The steps run left to right and stop at the first failure. chdir comes last, so a throw
		// here leaves the working folder as it was, which matters because the destructor does not
		// run for a half-built object. The target has to be an absolute path, as a relative link
		// would resolve against the scratch folder.
		if(symlink(target.c_str(), dir.path(from_pack ? "lp6.qdp" : "data").c_str())!=0 || !getcwd(cwd, sizeof(cwd))
				|| chdir(dir.path().c_str())!=0)
			throw std::runtime_error("cannot set up "+dir.path());
		old_cwd = cwd;
		// The same pack name is passed in both runs; in the folder run the scratch folder has no
		// such file, only "data".
		res = std::make_unique<Qor::DemoScene::Resources>("lp6.qdp");
	}

	~DataResources()
	{
		// Released by hand: left to the member's own destruction, it would go only after this
		// body, when the working folder has already changed back.
		res.reset();
		if(chdir(old_cwd.c_str())!=0)
			std::perror("chdir");
	}

	template<typename T>
	T& get(const std::string& name) { return res->get<T>(name); }
};

class DemoDataTest: public QorTest::GLDeviceTest, public testing::WithParamInterface<bool>
{
protected:
	// False opens the folder, true the pack. As a member it is built after the GLDeviceTest base
	// and destroyed before it.
	DataResources res{GetParam()};
};

void expect_uniforms(const Program& program, const std::vector<std::pair<const char*, DataType>>& wanted)
{
	// Checks only the names listed; a program may have further uniforms without failing.
	for(const auto& w: wanted)
		EXPECT_EQ(program.get_uniform_info(Tag(w.first)).type, w.second) << w.first;
}

} // namespace

TEST_P(DemoDataTest, EveryFileLoadsAsItsType)
{
	std::set<std::string> seen;
	for(const std::string& name: data_files())
	{
		SCOPED_TRACE(name);
		// "sprite.glsl" is asked for as "sprite.glsl.shader", the program built from that module.
		// A library module matches none of the suffixes below either, so it ends in the last else
		// and is not counted.
		if(ends_with(name, ".glsl") && !is_library(name))
			EXPECT_TRUE(res.get<Program>(name+".shader").is_linked());
		else if(ends_with(name, ".mesh"))
			EXPECT_GT(res.get<Mesh>(name).get_vertex_count(), 0u);
		else if(ends_with(name, ".png"))
			EXPECT_GT(res.get<Texture2D>(name).get_width(), 0u);
		else if(ends_with(name, ".object"))
			EXPECT_NE(res.get<Object>(name).get_mesh(0, 0), nullptr);
		else if(ends_with(name, ".camera"))
		{
			// A perspective camera has a field of view; an orthographic one a height instead.
			const Camera& camera = res.get<Camera>(name);
			EXPECT_GT(camera.get_field_of_view()>0 ? camera.get_field_of_view() : camera.get_orthographic_height(), 0);
		}
		else if(ends_with(name, ".font"))
			res.get<Font>(name);
		else
			continue;
		// Reached only by names that one of the branches above asked for; files of other types,
		// such as techniques and samplers, have left through continue.
		seen.insert(name);
	}
	// Techniques are asked for by name and stay out of the count; the empty tag selects the method
	// used for plain drawing.
	for(const char* tech: { "text.tech", "text_outline.tech", "sprite.tech" })
		EXPECT_NE(res.get<Technique>(tech).find_method(Tag()), nullptr) << tech;
	// Adding or removing a file of a type loaded above means changing this number. It also fails
	// the test if the listing came back empty or short.
	EXPECT_EQ(seen.size(), 20u);

	// The stage's pipeline: the kaleidoscope in the slot "content", then film grain, vignette and
	// the slot "fade", which the stage fills.
	SequenceBuilder builder(res.get<SequenceTemplate>("kaleidoscope.seq"));
	// The sequence is built but not rendered here, so an object without mesh or technique is
	// enough to fill the slot. It, the fade and the view are declared before the sequence and so
	// outlive it.
	Object placeholder;
	builder.set_renderable("content", placeholder);
	Qor::DemoScene::FadeOverlay fade;
	builder.set_postprocessor("fade", fade);
	OffscreenView view(1280, 720, FrameFormat(COLOR_ATTACHMENT));
	std::unique_ptr<Sequence> sequence = builder.build(view);
	ASSERT_NE(sequence, nullptr);
	EXPECT_EQ(sequence->get_width(), 1280u);
	EXPECT_EQ(sequence->get_height(), 720u);
	EXPECT_EQ(sequence->get_postprocessors().size(), 3u);
	// Compared by address: the last post-processor has to be the very object given to the slot,
	// behind the two that the template supplies.
	EXPECT_EQ(sequence->get_postprocessors().back(), &fade);
}

TEST_P(DemoDataTest, ProgramsTakeWhatTheDemoGives)
{
	// KaleidoscopeTest reads the edge uniforms by these same names from the kaleidoscope's shader
	// data, so a renamed uniform has to change in the module, the class and both tests.
	expect_uniforms(res.get<Program>("kaleidoscope.glsl.shader"), {
		{ "edge_width", FLOAT }, { "edge1", FLOAT_VEC2 }, { "edge2", FLOAT_VEC2 }, { "inside", FLOAT_VEC2 },
		{ "content", SAMPLER_2D } });
	for(const char* bg: { "background_checker.glsl.shader", "background_plasma.glsl.shader",
			"background_rays.glsl.shader", "background_rings.glsl.shader" })
	{
		SCOPED_TRACE(bg);
		expect_uniforms(res.get<Program>(bg), { { "time", FLOAT } });
	}
	expect_uniforms(res.get<Program>("sprite.glsl.shader"), { { "size", FLOAT_VEC2 }, { "sprite", SAMPLER_2D } });

	// The sprite's object draws through the sprite technique, blended over what is below.
	const Technique* sprite_tech = res.get<Object>("sprite.object").get_technique(0, 0);
	// Asserted rather than expected, since the next line dereferences it.
	ASSERT_NE(sprite_tech, nullptr);
	EXPECT_TRUE(sprite_tech->get_method(Tag()).get_blend().enabled);
	for(const char* tech: { "text.tech", "text_outline.tech" })
	{
		SCOPED_TRACE(tech);
		const RenderMethod& method = res.get<Technique>(tech).get_method(Tag());
		ASSERT_NE(method.get_shader_program(), nullptr);
		expect_uniforms(*method.get_shader_program(), { { "font_tex", SAMPLER_2D } });
		// Also by address: the technique must share the collection's own sampler, not carry one
		// with equal settings.
		EXPECT_EQ(method.get_sampler(Tag("font_tex")), &res.get<Sampler>("linear_clamp.samp"));
		// With these factors a texel of alpha 0.25 adds a quarter of the text's colour to three
		// quarters of what is below.
		EXPECT_EQ(method.get_blend().src_factor, SRC_ALPHA);
		EXPECT_EQ(method.get_blend().dst_factor, ONE_MINUS_SRC_ALPHA);
	}
}

TEST_P(DemoDataTest, FontAndPictures)
{
	const Font& font = res.get<Font>("minya-nouvelle-36-sdf.font");
	EXPECT_EQ(font.get_native_size(), 36);
	unsigned glyphs = 0;
	// The scan runs past 255 so that stray glyphs show up. The two allowed ranges hold 95 and 96
	// codes, together 191, so the count below also proves that none of them is missing.
	for(unsigned code=0; code<512; ++code)
		if(font.find_glyph(code))
		{
			++glyphs;
			EXPECT_TRUE((code>=32 && code<=126) || (code>=160 && code<=255)) << code;
		}
	EXPECT_EQ(glyphs, 191u);
	// The ascent is relative to the font size; in pixels at the native 36 these bounds would be
	// about 29 and 43.
	EXPECT_GT(font.get_ascent(), 0.8f);
	EXPECT_LT(font.get_ascent(), 1.2f);
	const Texture2D& atlas = font.get_texture();
	// One channel of one byte, unlike the pictures below with their four.
	EXPECT_EQ(get_components(atlas.get_format()), LUMINANCE);
	EXPECT_EQ(get_component_size(atlas.get_format()), 1u);

	for(const char* name: { "banner.png", "glow.png", "rings.png", "star.png" })
	{
		SCOPED_TRACE(name);
		const Texture2D& tex = res.get<Texture2D>(name);
		EXPECT_EQ(get_components(tex.get_format()), RGBA);
		EXPECT_EQ(get_component_size(tex.get_format()), 1u);
	}
	EXPECT_EQ(res.get<Texture2D>("banner.png").get_width(), 2*res.get<Texture2D>("banner.png").get_height());
}

// The generator gives readable case names, such as Sources/DemoDataTest.FontAndPictures/Pack.
INSTANTIATE_TEST_SUITE_P(Sources, DemoDataTest, testing::Values(false, true),
	[](const testing::TestParamInfo<bool>& info) { return info.param ? "Pack" : "Folder"; });

// The compiler's GLSL for every program module passes the reference compiler, linked.
TEST(DemoDataGlsl, StagesPassTheReferenceCompiler)
{
	// Declared before the collection it is added to, so that it outlives it.
	Qor::DataFile::DirectorySource dir;
	dir.add_directory(Qor::FS::Path(QOR_DEMO_DATA_DIR), true);
	Resources res(false);
	res.add_source(dir);
	static const SL::ShaderFile limits = SL::get_glslang_limits();
	for(const std::string& name: data_files())
	{
		if(!ends_with(name, ".glsl") || is_library(name))
			continue;
		SCOPED_TRACE(name);
		// A fresh compiler for each module, so nothing carries over from the one before. The
		// feature set is named outright because this test has no GL device to ask.
		SL::Compiler compiler(SL::Features::latest(OPENGL));
		Qor::IO::BufferedFile file(std::string(QOR_DEMO_DATA_DIR)+"/"+name);
		compiler.load_source(file, &res, name);
		compiler.specialize({});
		compiler.compile(SL::Compiler::PROGRAM);
		std::vector<SL::ShaderFile> files;
		for(SL::Stage::Type type: compiler.get_stages())
			if(type==SL::Stage::VERTEX || type==SL::Stage::FRAGMENT)
				files.push_back({ type==SL::Stage::VERTEX ? ".vert" : ".frag", compiler.get_stage_glsl(type) });
		// Counted before the limits file joins the list, which would make it three. The suffix
		// given to each file tells glslang which stage it holds.
		EXPECT_EQ(files.size(), 2u);
		files.push_back(limits);
		SL::GlslangResult result = SL::run_glslang(files);
		EXPECT_EQ(result.status, 0) << result.log;
	}
}
