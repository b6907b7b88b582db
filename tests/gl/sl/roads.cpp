/*
 * Takes one GLSL module to the driver by several roads and runs each over the same buffer, so that
 * their results can be compared. The values the module wants are read from comment lines in its
 * own text, and texels are worked out by formula, so each road gets the same input. run_roads
 * compiles each requested road; without settings it hands the stages straight to ComputeRunner,
 * and with settings they are set first, by raw GL at the places a RawPlaces finds or by the
 * engine's own classes. What goes wrong on a road is mostly kept as text in its RoadRun, an empty
 * error meaning that nothing did. A GL context must be current, since both the set-up and the
 * queries for places call GL.
 */
#include "tests/gl/sl/roads.h"
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include "core/io/memory.h"
#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_shader_image_load_store.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_buffer_object.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/nv_non_square_matrices.h"
#include "gl/material/program_data.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/sl/compiler.h"
#include "gl/texture_2d.h"
#include "gl/texture_2d_array.h"
#include "gl/texture_3d.h"
#include "gl/texture_cube.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/spirv/spirv_tools.h"
#ifdef QOR_TEST_GLSLANG_LIBRARY
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>
#endif

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace QorTest {

const char* const road_names[N_ROADS] = { "the source, by glslang", "our GLSL", "our SPIR-V",
	"glslang's SPIR-V of our GLSL", "our SPIR-V without the optimiser" };

namespace {

/** "NAME TYPE COUNT LOCATION STRIDE ROW_MAJOR : VALUES..." */
UniformSettings::Value parse_value(std::istringstream& in)
{
	// The line "u vec2 1 3 0 0 : 4 -7" gives type vec2, count 1, location 3, stride 0,
	// column-major, and the values 4 and -7. The colon is read as a word, so it needs blanks
	// around it.
	UniformSettings::Value v;
	std::string colon;
	in >> v.name >> v.type >> v.count >> v.location >> v.stride >> v.row_major >> colon;
	// Reading stops at the end of the line or at the first word that is not an int.
	for(int x; in >> x; )
		v.values.push_back(x);
	return v;
}

/** A uniform type's base ('i', 'u' or 'f'), columns and rows. */
struct ValueShape
{
	// The defaults describe a scalar float; a vector keeps one column and a matrix keeps the base
	// 'f'.
	char base = 'f';
	unsigned columns = 1;
	unsigned rows = 1;
};

// Works from the letters of the name: "ivec3" has "vec" at 1, so its base is 'i' and its rows 3;
// "mat3x4" gives 3 columns and 4 rows. Anything else, such as "bool", throws.
ValueShape get_value_shape(const std::string& type)
{
	ValueShape shape;
	if(type=="int" || type=="uint" || type=="float")
	{
		shape.base = type[0];
		return shape;
	}
	// With "vec" at the very start no letter names the base, so it is a float; otherwise the first
	// letter is the base.
	std::string::size_type at = type.find("vec");
	if(at!=std::string::npos)
	{
		shape.base = (at==0 ? 'f' : type[0]);
		shape.rows = type[at+3]-'0';
		return shape;
	}
	// compare gives non-zero when the first three letters are not "mat".
	if(type.compare(0, 3, "mat"))
		throw std::invalid_argument("no uniform type "+type);
	shape.columns = type[3]-'0';
	// "mat2x3" has its rows at index 5; "mat2" ends before that and is square.
	shape.rows = (type.size()>5 ? type[5]-'0' : shape.columns);
	return shape;
}

/** The value's words as the API takes them: ints, uints or floats. */
std::vector<std::uint32_t> get_value_words(const UniformSettings::Value& v)
{
	// Each value becomes one 32-bit word. For a float type the int is converted first and its bits
	// copied, so 1 becomes 0x3F800000; for the integer types -1 becomes 0xFFFFFFFF.
	ValueShape shape = get_value_shape(v.type);
	std::vector<std::uint32_t> words;
	for(int x: v.values)
	{
		std::uint32_t w = static_cast<std::uint32_t>(x);
		if(shape.base=='f')
		{
			float f = static_cast<float>(x);
			std::memcpy(&w, &f, 4);
		}
		words.push_back(w);
	}
	return words;
}

} // namespace

// Reads the module line by line and passes over the lines that are not settings. The order of
// lines matters: a member joins the latest block, and takes the latest element number.
UniformSettings get_uniform_settings(const std::string& module)
{
	UniformSettings settings;
	// Kept from line to line: an "element:" line sets it for the members that follow, until the
	// next such line or the next block.
	unsigned element = 0;
	std::istringstream lines(module);
	for(std::string l; std::getline(lines, l); )
	{
		std::istringstream in(l);
		std::string slashes, what;
		// The slashes must stand as a word of their own: "//uniform:" is read as one word and
		// skipped.
		if(!(in >> slashes >> what) || slashes!="//")
			continue;
		if(what=="uniform:")
			settings.uniforms.push_back(parse_value(in));
		else if(what=="member:" && !settings.blocks.empty())
		{
			settings.blocks.back().members.push_back(parse_value(in));
			settings.blocks.back().members.back().element = element;
		}
		else if(what=="element:")
			in >> element;
		else if(what=="block:")
		{
			settings.blocks.emplace_back();
			UniformSettings::Block& b = settings.blocks.back();
			// Members given before any "element:" line thus belong to the new block's element 0.
			element = 0;
			in >> b.name >> b.count >> b.binding >> b.size;
		}
		else if(what=="texture:")
		{
			settings.textures.emplace_back();
			UniformSettings::Texture& t = settings.textures.back();
			in >> t.name >> t.kind >> t.count >> t.layers >> t.unit >> t.serial;
		}
		else if(what=="image:")
		{
			settings.images.emplace_back();
			UniformSettings::Image& i = settings.images.back();
			in >> i.name >> i.format >> i.unit >> i.serial;
		}
	}
	return settings;
}

// Makes 4 by 4 RGBA texels for each layer, 64 bytes a layer. For serial 1, layer 0, x 2 and y 1
// the red is 96+4+2=102, the green (102*7+3)&255=205, the blue 199 and the alpha 255-18-31=206.
// set_raw and EngineRoad::set_up both take their texels from here, which keeps the roads alike.
std::vector<unsigned char> get_uniform_texels(const UniformSettings::Texture& t, unsigned element)
{
	std::vector<unsigned char> texels;
	// Each element of a sampler array counts as the next serial, so neighbouring elements hold
	// different texels and a wrong index shows in the result.
	unsigned serial = t.serial+element;
	for(unsigned l=0; l<t.layers; ++l)
		for(unsigned y=0; y<4; ++y)
			for(unsigned x=0; x<4; ++x)
			{
				unsigned r = (serial*96+l*16+y*4+x)&255;
				texels.push_back(r);
				texels.push_back((r*7+3)&255);
				texels.push_back((200-l*13-serial)&255);
				texels.push_back(255-x*9-y*31);
			}
	return texels;
}

// Lays out one element of a block as its buffer holds it. A member's location is its byte offset
// here, and bytes that no member covers stay zero.
std::vector<unsigned char> get_uniform_block_bytes(const UniformSettings::Block& b, unsigned element)
{
	std::vector<unsigned char> bytes(b.size);
	for(const UniformSettings::Value& m: b.members)
	{
		if(m.element!=element)
			continue;
		ValueShape shape = get_value_shape(m.type);
		std::vector<std::uint32_t> words = get_value_words(m);
		// Runs through the words in the order element, column, row, whichever way the matrix is
		// stored; row_major alters the target offset alone. For a matrix at offset 16, column 1
		// and row 2 go to 16+16+8=40, or to 16+32+4=52 when row-major.
		unsigned i = 0;
		for(unsigned e=0; e<m.count; ++e)
			for(unsigned c=0; c<shape.columns; ++c)
				for(unsigned r=0; r<shape.rows; ++r, ++i)
				{
					// A vector's components and a column-major matrix's columns of 16 bytes, a row-major one's rows.
					unsigned at = m.location+e*m.stride+(m.row_major ? r*16+c*4 : c*16+r*4);
					// Checked before each copy, so a wrong offset, stride or block size, or a line
					// with too few values, throws before memory outside either vector is touched.
					if(at+4>bytes.size() || i>=words.size())
						throw std::invalid_argument("member "+m.name+" beyond its block or its values");
					std::memcpy(&bytes[at], &words[i], 4);
				}
	}
	return bytes;
}

namespace {

/** A stage kind as our compiler, the driver and glslang's file names know it. */
struct StageKind
{
	Stage::Type type;
	GLenum gl_type;
	// The suffix serves the build that runs glslang as a command, where it tells the stage.
	const char* suffix;
};

const StageKind stage_kinds[] = {
	{ Stage::VERTEX, GL_VERTEX_SHADER, ".vert" },
	{ Stage::TESS_CONTROL, GL_TESS_CONTROL_SHADER, ".tesc" },
	{ Stage::TESS_EVAL, GL_TESS_EVALUATION_SHADER, ".tese" },
	{ Stage::GEOMETRY, GL_GEOMETRY_SHADER, ".geom" },
	{ Stage::FRAGMENT, GL_FRAGMENT_SHADER, ".frag" },
	{ Stage::COMPUTE, GL_COMPUTE_SHADER, ".comp" } };

// The three finders search the same table, by our stage type, by GL's shader type and by stage
// name. What they return refers to the static table and stays valid; a kind not in it throws.
const StageKind& find_kind_of_stage(Stage::Type type)
{
	for(const StageKind& k: stage_kinds)
		if(k.type==type)
			return k;
	throw std::invalid_argument("no stage kind for stage "+std::string(Stage::get_stage_name(type)));
}

const StageKind& find_kind_of_shader(GLenum gl_type)
{
	for(const StageKind& k: stage_kinds)
		if(k.gl_type==gl_type)
			return k;
	throw std::invalid_argument("no stage kind for shader type "+std::to_string(gl_type));
}

const StageKind& find_kind_named(const std::string& name)
{
	for(const StageKind& k: stage_kinds)
		if(name==Stage::get_stage_name(k.type))
			return k;
	throw std::invalid_argument("no stage kind named "+name);
}

}

// Shows the SPIR-V of a stage that has words and the GLSL of one that has none, so a stage that
// glslang refused is still listed by its text. The stage headings appear only with two or more
// stages.
std::string RoadRun::get_listing() const
{
	std::string listing;
	// The words listed last, compared by content: a module shared by several stages is
	// disassembled once.
	const std::vector<std::uint32_t>* shown = nullptr;
	for(const ComputeRunner::Shader& s: shaders)
	{
		if(shaders.size()>1)
			listing += std::string("// ")+Stage::get_stage_name(find_kind_of_shader(s.type).type)+"\n";
		if(s.spirv.empty())
			listing += s.glsl+(s.glsl.empty() || s.glsl.back()=='\n' ? "" : "\n");
		// The stages of one SPIR-V module share its words.
		else if(!shown || *shown!=s.spirv)
			listing += run_spirv_dis(s.spirv);
		else
			listing += "(the module above)\n";
		if(!s.spirv.empty())
			shown = &s.spirv;
	}
	return listing;
}

std::vector<ComputeRunner::Shader> get_source_shaders(const std::string& module)
{
	static const std::string pragma = "#pragma QOR stage(";
	std::vector<ComputeRunner::Shader> shaders;
	std::string::size_type at = module.find(pragma);
	if(at==std::string::npos)
		throw std::invalid_argument("the module has no stage pragma");
	const std::string shared = module.substr(0, at);
	while(at!=std::string::npos)
	{
		std::string::size_type name = at+pragma.size();
		std::string::size_type line_end = module.find('\n', at);
		std::string::size_type next = module.find(pragma, line_end);
		const StageKind& kind = find_kind_named(module.substr(name, module.find(')', name)-name));
		// For the last stage next is npos; the length is then far too large and substr cuts it at
		// the end of the text.
		std::string own = (line_end==std::string::npos ? std::string() : module.substr(line_end+1, next-line_end-1));
		shaders.push_back({ kind.gl_type, "#version 450\n"+shared+own, { } });
		at = next;
	}
	return shaders;
}

namespace {

/** Our SPIR-V: one module whose entry points the stages share. */
std::vector<ComputeRunner::Shader> compile_road_spirv(const std::string& module, bool optimise)
{
	Compiler compiler(Features::latest(OPENGL));
	// Has to come before compile, which is where the choice takes effect.
	CompilerTestPeer::set_run_optimizer(compiler, optimise);
	compiler.set_source(module, "roads.glsl");
	compiler.compile(Compiler::SPIRV);
	// Each stage gets a copy of the whole module and an empty GLSL text. Callers rely on this when
	// they take the words of the first stage for the whole program.
	std::vector<std::uint32_t> words = compiler.get_combined_spirv();
	std::vector<ComputeRunner::Shader> shaders;
	for(Stage::Type t: compiler.get_stages())
		shaders.push_back({ find_kind_of_stage(t).gl_type, std::string(), words });
	return shaders;
}

/** A program compile's stages, with the engine's features (the device's
binding ranges) for a module whose uniforms the engine sets. */
std::vector<ComputeRunner::Shader> compile_road_glsl(const std::string& module, bool engine)
{
	// The engine's features are needed only when the engine sets values; a module without settings
	// is compiled for plain OpenGL 4.50.
	Compiler compiler(engine ? Qor::GL::Module::get_compiler_features() : Features::from_api_version(OPENGL, Version(4, 50)));
	compiler.set_source(module, "roads.glsl");
	// As a program build does: specialisation constants take their defaults.
	compiler.specialize({});
	compiler.compile(Compiler::PROGRAM);
	std::vector<ComputeRunner::Shader> shaders;
	for(Stage::Type t: compiler.get_stages())
		shaders.push_back({ find_kind_of_stage(t).gl_type, compiler.get_stage_glsl(t), { } });
	return shaders;
}

// The plain run, with no step that sets values between making the program and running it.
void run_road(RoadRun& run, const std::vector<std::uint32_t>& buffer, const Draw& draw)
{
	run.buffer = ComputeRunner::run(run.shaders, buffer, run.error, draw);
}

#ifdef QOR_TEST_GLSLANG_LIBRARY
/* In the process, glslang and the validator take milliseconds where their
commands take most of a module's time. */

struct GlslangProcess
{
	GlslangProcess() { glslang::InitializeProcess(); }
	~GlslangProcess() { glslang::FinalizeProcess(); }
};

// Of the types in stage_kinds, compute is the one that reaches the default.
EShLanguage get_glslang_stage(GLenum type)
{
	switch(type)
	{
	case GL_VERTEX_SHADER: return EShLangVertex;
	case GL_TESS_CONTROL_SHADER: return EShLangTessControl;
	case GL_TESS_EVALUATION_SHADER: return EShLangTessEvaluation;
	case GL_GEOMETRY_SHADER: return EShLangGeometry;
	case GL_FRAGMENT_SHADER: return EShLangFragment;
	default: return EShLangCompute;
	}
}

/** What glslangValidator --target-env opengl does with one stage. */
GlslangResult compile_road_glslang(const ComputeRunner::Shader& text, std::vector<std::uint32_t>& words)
{
	// Being static, it sets the library up once, at the first compile, before any shader object is
	// made, and closes it at exit.
	static GlslangProcess process;
	GlslangResult result;
	// The SPIR-V rules without Vulkan's, to match the OpenGL client set below.
	const EShMessages messages = EShMessages(EShMsgSpvRules);
	const EShLanguage stage = get_glslang_stage(text.type);
	glslang::TShader shader(stage);
	// glslang keeps the pointers and not a copy, so this array and the text must live until the
	// parse is done.
	const char* strings[] = { text.glsl.c_str() };
	shader.setStrings(strings, 1);
	shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientOpenGL, 100);
	shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
	shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
	// Declared after the shader so that it is destroyed first, as glslang asks of a program that
	// refers to a shader.
	glslang::TProgram program;
	// The engine's bindings reach as far as the device's units, past glslang's default.
	static TBuiltInResource resources = [](){
		TBuiltInResource r = *GetDefaultResources();
		// Zero stands if the query fails, and the larger of the two limits is taken, so glslang's
		// default is never lowered. The query runs once, at the first compile, and needs a current
		// context by then.
		GLint units = 0;
		glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
		r.maxCombinedTextureImageUnits = std::max<int>(r.maxCombinedTextureImageUnits, units);
		return r;
	}();
	// The 100 is a default version, used for a text that has no version directive.
	if(!shader.parse(&resources, 100, false, messages))
	{
		result.log = shader.getInfoLog();
		return result;
	}
	program.addShader(&shader);
	if(!program.link(messages))
	{
		result.log = program.getInfoLog();
		return result;
	}
	glslang::GlslangToSpv(*program.getIntermediate(stage), words);
	// Set once parse, link and translation are done; the earlier returns carry a log and leave the
	// status as GlslangResult starts it.
	result.status = 0;
	return result;
}

ToolResult validate_road_spirv(const std::vector<std::uint32_t>& words)
{
	ToolResult result;
	// The same target as the "spv1.5" given to the command in the other build. The result is
	// declared before the tools, so it outlives the consumer that writes to it by reference.
	spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_5);
	tools.SetMessageConsumer([&result](spv_message_level_t, const char*, const spv_position_t& p, const char* message){
		result.output += "word "+std::to_string(p.index)+": "+message+"\n";
	});
	result.status = (tools.Validate(words) ? 0 : 1);
	return result;
}
#else
GlslangResult compile_road_glslang(const ComputeRunner::Shader& text, std::vector<std::uint32_t>& words)
{
	// The command learns the stage from the file's suffix, where the library is told it directly.
	return compile_glslang_spirv({ find_kind_of_shader(text.type).suffix, text.glsl }, words);
}

ToolResult validate_road_spirv(const std::vector<std::uint32_t>& words)
{
	return run_spirv_val(words, "spv1.5");
}
#endif

/** glslang makes SPIR-V of version 330 and later only.  Our GLSL asks for
less where a stage needs nothing newer, and 330 reads the same text alike. */
void raise_version_for_spirv(std::string& glsl)
{
	// Replaces the number alone, so "#version 130" becomes "#version 330" and a profile word
	// behind it stays; 450 is left as it is. A text without the directive is not changed, and one
	// with it must have digits right behind, since stoi throws without them.
	static const std::string directive = "#version ";
	std::string::size_type at = glsl.find(directive);
	if(at==std::string::npos)
		return;
	at += directive.size();
	std::string::size_type end = glsl.find_first_not_of("0123456789", at);
	if(std::stoi(glsl.substr(at, end-at))<330)
		glsl.replace(at, end-at, "330");
}

/** Where a road's raw GL puts each value, block element and texture element. */
struct RawPlaces
{
	// A negative answer means that the program has no such place; set_raw turns it into an error
	// that names the value.
	std::function<int(const UniformSettings::Value&)> location;
	std::function<int(const UniformSettings::Block&, unsigned element)> binding;
	std::function<int(const UniformSettings::Texture&, unsigned element)> unit;
};

GLenum get_texture_target(const std::string& kind)
{
	// A shadow texture shares the 2D target and differs by its depth format and compare mode.
	// Kinds not named here are taken as cube maps.
	return kind=="2d" || kind=="2dshadow" ? GL_TEXTURE_2D : kind=="2darray" ? GL_TEXTURE_2D_ARRAY
		: kind=="3d" ? GL_TEXTURE_3D : GL_TEXTURE_CUBE_MAP;
}

/** A shadow texture's depths: the texels' green over 255, spread wider than
their red, and never a comparison's edge of a half over 255. */
std::vector<float> get_depths(const std::vector<unsigned char>& texels)
{
	// Takes byte 1 of each group of four, so 64 bytes of texels give 16 depths; a green of 205
	// becomes about 0.804.
	std::vector<float> depths;
	for(std::size_t i=0; i<texels.size(); i+=4)
		depths.push_back(texels[i+1]/255.0f);
	return depths;
}

/** What raw GL made for a run, released with it. */
struct RawObjects
{
	std::vector<GLuint> buffers;
	std::vector<GLuint> textures;
	/** The images' textures, also in textures. */
	std::vector<GLuint> images;

	// The images' names are not deleted apart, because they are in textures as well. The object
	// must outlive both the run and read_images, which still needs the names.
	~RawObjects()
	{
		if(!buffers.empty())
			glDeleteBuffers(buffers.size(), buffers.data());
		if(!textures.empty())
			glDeleteTextures(textures.size(), textures.data());
	}
};

/** The texels of an image: small whole floats, r32f or rgba32f. */
std::vector<std::uint32_t> get_image_words(const UniformSettings::Image& i)
{
	std::vector<std::uint32_t> words;
	// 4 by 4 texels of one channel, or of four.
	unsigned n = (i.format=="r32f" ? 16 : 64);
	for(unsigned k=0; k<n; ++k)
	{
		// The remainder is turned into an int before 20 is taken off, since an unsigned difference
		// would wrap. The values lie from -20 to 20: serial 1 and k 3 give 50%41=9, so -11. Floats
		// hold such numbers exactly.
		float f = static_cast<float>(static_cast<int>((i.serial*29+k*7)%41)-20);
		std::uint32_t w;
		std::memcpy(&w, &f, 4);
		words.push_back(w);
	}
	return words;
}

/** Images by raw GL on every road, at the units the module's text gives. */
std::string bind_images(const UniformSettings& settings, RawObjects& objects)
{
	// As in set_raw, an empty string means success and any other is the error.
	if(settings.images.empty())
		return std::string();
	static const bool loaded = static_cast<bool>(GL_ARB_shader_image_load_store);
	if(!loaded)
		return "the device lacks images";
	for(const UniformSettings::Image& i: settings.images)
	{
		bool single = (i.format=="r32f");
		std::vector<std::uint32_t> words = get_image_words(i);
		GLuint id = 0;
		glGenTextures(1, &id);
		// Noted as soon as it is made, so that it is released on the early returns too.
		objects.textures.push_back(id);
		objects.images.push_back(id);
		glBindTexture(GL_TEXTURE_2D, id);
		glTexImage2D(GL_TEXTURE_2D, 0, single ? GL_R32F : GL_RGBA32F, 4, 4, 0, single ? GL_RED : GL_RGBA, GL_FLOAT, words.data());
		// The default filter wants mipmaps, and with level 0 alone the texture would be
		// incomplete.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
		glBindTexture(GL_TEXTURE_2D, 0);
		// Bound for reading and writing, with the format the texture was made with, as a single
		// level and not layered.
		glBindImageTexture(i.unit, id, 0, GL_FALSE, 0, GL_READ_WRITE, single ? GL_R32F : GL_RGBA32F);
	}
	return std::string();
}

/** What the run left in each image, after the buffer's words, so that
the roads compare it too. */
void read_images(const UniformSettings& settings, const std::vector<GLuint>& ids, RoadRun& run)
{
	// After a failed run the buffer is left without image words, as nothing useful was drawn into
	// them.
	if(ids.empty() || !run.error.empty())
		return;
	// Makes the shader's image stores visible to glGetTexImage, which is not ordered after them
	// otherwise.
	glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
	for(std::size_t i=0; i<ids.size(); ++i)
	{
		// The ids stand in the order of settings.images, one for each, which bind_images and
		// EngineRoad::set_up both keep to.
		bool single = (settings.images[i].format=="r32f");
		std::vector<std::uint32_t> words(single ? 16 : 64);
		glBindTexture(GL_TEXTURE_2D, ids[i]);
		glGetTexImage(GL_TEXTURE_2D, 0, single ? GL_RED : GL_RGBA, GL_FLOAT, words.data());
		// An r32f image adds 16 words and an rgba32f one 64, so one of each makes the buffer 80
		// words longer.
		run.buffer.insert(run.buffer.end(), words.begin(), words.end());
	}
	glBindTexture(GL_TEXTURE_2D, 0);
}

/** Sets everything by raw GL in the current program. */
std::string set_raw(const UniformSettings& settings, const RawPlaces& places, RawObjects& objects)
{
	// Asking for an extension loads its entry points.
	static const bool loaded = GL_ARB_multitexture && GL_EXT_gpu_shader4 && GL_NV_non_square_matrices && GL_EXT_texture3D
		&& GL_ARB_uniform_buffer_object && GL_ARB_vertex_buffer_object;
	if(!loaded)
		return "the device lacks what the uniforms are set with";
	for(const UniformSettings::Value& v: settings.uniforms)
	{
		// A uniform without a location is an error here rather than passed over, since glUniform
		// calls silently ignore -1 and the road would run with a value missing.
		int location = places.location(v);
		if(location<0)
			return "no location for uniform "+v.name;
		ValueShape shape = get_value_shape(v.type);
		// The setters read count times columns times rows words, so the module's line must list at
		// least that many.
		std::vector<std::uint32_t> words = get_value_words(v);
		const GLint* ints = reinterpret_cast<const GLint*>(words.data());
		const GLuint* uints = words.data();
		const GLfloat* floats = reinterpret_cast<const GLfloat*>(words.data());
		// Asked before the base, because a matrix has the base 'f' as a float vector does.
		if(shape.columns>1)
		{
			typedef void (APIENTRY *MatrixSetter)(GLint, GLsizei, GLboolean, const GLfloat*);
			// By columns then rows.
			const MatrixSetter setters[3][3] = {
				{ glUniformMatrix2fv, glUniformMatrix2x3fv, glUniformMatrix2x4fv },
				{ glUniformMatrix3x2fv, glUniformMatrix3fv, glUniformMatrix3x4fv },
				{ glUniformMatrix4x2fv, glUniformMatrix4x3fv, glUniformMatrix4fv } };
			// The sizes start at 2, so mat3x4 takes setters[1][2], glUniformMatrix3x4fv. No
			// transpose is asked for, as the values are listed column by column.
			setters[shape.columns-2][shape.rows-2](location, v.count, GL_FALSE, floats);
		}
		else if(shape.base=='i')
		{
			typedef void (APIENTRY *IntSetter)(GLint, GLsizei, const GLint*);
			const IntSetter setters[] = { glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv };
			setters[shape.rows-1](location, v.count, ints);
		}
		else if(shape.base=='u')
		{
			typedef void (APIENTRY *UintSetter)(GLint, GLsizei, const GLuint*);
			const UintSetter setters[] = { glUniform1uiv, glUniform2uiv, glUniform3uiv, glUniform4uiv };
			setters[shape.rows-1](location, v.count, uints);
		}
		else
		{
			typedef void (APIENTRY *FloatSetter)(GLint, GLsizei, const GLfloat*);
			const FloatSetter setters[] = { glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv };
			setters[shape.rows-1](location, v.count, floats);
		}
	}
	for(const UniformSettings::Block& b: settings.blocks)
	{
		for(unsigned e=0; e<b.count; ++e)
		{
			// Each element of a block array gets a buffer of its own at its own binding, as GL
			// counts the elements as separate blocks.
			std::vector<unsigned char> bytes = get_uniform_block_bytes(b, e);
			int binding = places.binding(b, e);
			if(binding<0)
				return "no binding for block "+b.name;
			GLuint id = 0;
			glGenBuffers(1, &id);
			objects.buffers.push_back(id);
			glBindBuffer(GL_UNIFORM_BUFFER, id);
			glBufferData(GL_UNIFORM_BUFFER, bytes.size(), bytes.data(), GL_STATIC_DRAW);
			glBindBufferBase(GL_UNIFORM_BUFFER, binding, id);
		}
	}
	// Clears the general binding point only; the indexed ones set above stay for the run.
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	// Before the samplers' textures, whose binding making the images would undo.
	std::string images = bind_images(settings, objects);
	if(!images.empty())
		return images;
	for(const UniformSettings::Texture& t: settings.textures)
		for(unsigned e=0; e<t.count; ++e)
		{
			int unit = places.unit(t, e);
			if(unit<0)
				return "no unit for sampler "+t.name;
			GLenum target = get_texture_target(t.kind);
			// A cube map uses the layers as its six faces, so its line must give 6 of them; face 2
			// starts at byte 128.
			std::vector<unsigned char> texels = get_uniform_texels(t, e);
			GLuint id = 0;
			glGenTextures(1, &id);
			objects.textures.push_back(id);
			Qor::GL::glActiveTexture(GL_TEXTURE0+unit);
			glBindTexture(target, id);
			if(t.kind=="2dshadow")
			{
				// The vector of depths lives until the end of this statement, by when GL has
				// copied it.
				glTexImage2D(target, 0, GL_DEPTH_COMPONENT32F, 4, 4, 0, GL_DEPTH_COMPONENT, GL_FLOAT, get_depths(texels).data());
				// Makes a lookup compare: with GL_LEQUAL it passes where the reference is not
				// greater than the stored depth.
				glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
				glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
			}
			else if(target==GL_TEXTURE_2D)
				glTexImage2D(target, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
			else if(target==GL_TEXTURE_2D_ARRAY || target==GL_TEXTURE_3D)
				Qor::GL::glTexImage3D(target, 0, GL_RGBA8, 4, 4, t.layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
			else
				for(unsigned f=0; f<6; ++f)
					glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X+f, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texels[f*64]);
			// Nearest filtering returns a texel as stored, so no road can differ by blending, and
			// it does without mipmaps. EngineRoad sets its samplers alike.
			glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
			glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
		}
	// Leaves unit 0 active, as GL starts, for the code that binds textures afterwards.
	Qor::GL::glActiveTexture(GL_TEXTURE0);
	return std::string();
}

/** The source road's places: what glslang's text declares. */
RawPlaces get_source_places()
{
	// The text handed to glslang declares these numbers itself, so nothing has to be asked of the
	// driver. Elements of an array follow on from the first: binding 4 and element 2 give 6.
	RawPlaces places;
	places.location = [](const UniformSettings::Value& v){ return static_cast<int>(v.location); };
	places.binding = [](const UniformSettings::Block& b, unsigned e){ return static_cast<int>(b.binding+e); };
	places.unit = [](const UniformSettings::Texture& t, unsigned e){ return static_cast<int>(t.unit+e); };
	return places;
}

/** The places our GLSL gives, asked by name of the driver's program of
that text, whose SPIR-V from glslang keeps them. */
struct GlslPlaces
{
	// Built to be asked for places and not to be run. It is made from our GLSL before
	// run_glslang_road raises the version in its own copy.
	GLuint program = 0;

	explicit GlslPlaces(const std::vector<ComputeRunner::Shader>& glsl, std::string& error)
	{
		program = glCreateProgram();
		std::vector<GLuint> shaders;
		for(const ComputeRunner::Shader& s: glsl)
		{
			GLuint shader = glCreateShader(s.type);
			const char* text = s.glsl.c_str();
			glShaderSource(shader, 1, &text, nullptr);
			glCompileShader(shader);
			glAttachShader(program, shader);
			shaders.push_back(shader);
		}
		glLinkProgram(program);
		// An attached shader is only marked by this and goes when the program does.
		for(GLuint s: shaders)
			glDeleteShader(s);
		// Covers the compiles as well, since a program with a shader that failed to compile does
		// not link.
		GLint ok = 0;
		glGetProgramiv(program, GL_LINK_STATUS, &ok);
		if(!ok)
			error = "our GLSL does not link for its places";
	}

	~GlslPlaces() { glDeleteProgram(program); }

	// An array element is asked for as "name[2]", a single one by the bare name.
	static std::string element(const std::string& name, unsigned count, unsigned e)
	{
		return count>1 ? name+"["+std::to_string(e)+"]" : name;
	}

	RawPlaces get() const
	{
		RawPlaces places;
		// The functions keep the program's name and not its owner, so they may be called only
		// while this GlslPlaces lives.
		GLuint p = program;
		places.location = [p](const UniformSettings::Value& v){ return glGetUniformLocation(p, v.name.c_str()); };
		places.binding = [p](const UniformSettings::Block& b, unsigned e){
			GLuint index = glGetUniformBlockIndex(p, element(b.name, b.count, e).c_str());
			if(index==GL_INVALID_INDEX)
				return -1;
			// Our compiler chose the binding, so the one in the settings is not used on this road.
			GLint binding = -1;
			glGetActiveUniformBlockiv(p, index, GL_UNIFORM_BLOCK_BINDING, &binding);
			return binding;
		};
		places.unit = [p](const UniformSettings::Texture& t, unsigned e){
			GLint location = glGetUniformLocation(p, element(t.name, t.count, e).c_str());
			if(location<0)
				return -1;
			// A sampler uniform's value is its texture unit; in a freshly linked program that is
			// the binding its text declares.
			GLint unit = -1;
			glGetUniformiv(p, location, &unit);
			return unit;
		};
		return places;
	}
};

// With no settings it is the plain run, and the places are not looked at.
void run_raw_road(RoadRun& run, const std::vector<std::uint32_t>& buffer, const Draw& draw,
	const UniformSettings& settings, const RawPlaces& places)
{
	if(settings.empty())
	{
		run_road(run, buffer, draw);
		return;
	}
	// Declared outside the callback so that the buffers and textures stay alive through the run
	// and until the images are read back.
	RawObjects objects;
	run.buffer = ComputeRunner::run(run.shaders, buffer, run.error, draw, [&](GLuint){
		return set_raw(settings, places, objects);
	});
	read_images(settings, objects.images, run);
}

DataType get_data_type(const std::string& type)
{
	// Matrix names give columns, then rows. A type not listed throws, which run_engine_road turns
	// into the road's error.
	static const std::pair<const char*, DataType> types[] = {
		{ "int", INT }, { "uint", UNSIGNED_INT }, { "float", FLOAT },
		{ "ivec2", INT_VEC2 }, { "ivec3", INT_VEC3 }, { "ivec4", INT_VEC4 },
		{ "uvec2", UNSIGNED_INT_VEC2 }, { "uvec3", UNSIGNED_INT_VEC3 }, { "uvec4", UNSIGNED_INT_VEC4 },
		{ "vec2", FLOAT_VEC2 }, { "vec3", FLOAT_VEC3 }, { "vec4", FLOAT_VEC4 },
		{ "mat2", FLOAT_MAT2 }, { "mat3", FLOAT_MAT3 }, { "mat4", FLOAT_MAT4 },
		{ "mat2x3", FLOAT_MAT2x3 }, { "mat2x4", FLOAT_MAT2x4 }, { "mat3x2", FLOAT_MAT3x2 },
		{ "mat3x4", FLOAT_MAT3x4 }, { "mat4x2", FLOAT_MAT4x2 }, { "mat4x3", FLOAT_MAT4x3 } };
	for(const auto& t: types)
		if(type==t.first)
			return t.second;
	throw std::invalid_argument("no data type for "+type);
}

/** One of our roads as the engine takes it: a program from a module, the
values in ProgramData, the textures bound by the sampler's name. */
struct EngineRoad
{
	std::unique_ptr<Qor::GL::Module> module;
	std::unique_ptr<Program> program;
	/** The loose values, then each block element's: a store holds 32 uniforms at most. */
	std::vector<std::unique_ptr<ProgramData>> data;
	Sampler sampler;
	// A sampler object's compare mode stands in place of the texture's, so the shadow textures
	// need a sampler of their own.
	Sampler shadow_sampler;
	std::vector<std::unique_ptr<Texture>> textures;
	/** The images' textures, also in textures. */
	std::vector<GLuint> images;
	// Declared last and so destroyed first, before the program, samplers and textures whose
	// pointers it was given.
	PipelineState state;

	std::string set_up(const UniformSettings&);
};

// Fills the stores, applies them to the program and the state, puts textures and images in the
// state, and applies the state last. It returns an empty string on success; engine exceptions pass
// through to run_engine_road.
std::string EngineRoad::set_up(const UniformSettings& settings)
{
	data.emplace_back(new ProgramData);
	for(const UniformSettings::Value& v: settings.uniforms)
		data.back()->add_uniform(Tag(v.name), get_data_type(v.type), v.count, get_value_words(v).data());
	for(const UniformSettings::Block& b: settings.blocks)
		for(unsigned e=0; e<b.count; ++e)
		{
			// A store for each block element, since the elements repeat the same member names with
			// different values.
			data.emplace_back(new ProgramData);
			for(const UniformSettings::Value& m: b.members)
				if(m.element==e)
					data.back()->add_uniform(Tag(m.name), get_data_type(m.type), m.count, get_value_words(m).data());
		}
	sampler.set_filter(NEAREST);
	sampler.set_wrap(CLAMP_TO_EDGE);
	shadow_sampler.set_filter(NEAREST);
	shadow_sampler.set_wrap(CLAMP_TO_EDGE);
	shadow_sampler.set_compare(LEQUAL);
	sampler.refresh();
	shadow_sampler.refresh();
	// Before the stores are applied, as they are given this state and the same program.
	state.set_shader_program(program.get());
	for(const std::unique_ptr<ProgramData>& d: data)
		d->apply(*program, state, 0);
	for(const UniformSettings::Texture& t: settings.textures)
	{
		// The unit of the first element, checked below with those of the others.
		int first = program->get_uniform_binding(Tag(t.name));
		for(unsigned e=0; e<t.count; ++e)
		{
			std::vector<unsigned char> texels = get_uniform_texels(t, e);
			if(t.kind=="2dshadow")
			{
				Texture2D* tex = new Texture2D;
				// Owned by the list at once, so an exception from storage or image does not leak
				// it.
				textures.emplace_back(tex);
				tex->storage(DEPTH_COMPONENT32F, 4, 4, 1);
				std::vector<float> depths = get_depths(texels);
				// The size is in bytes, four for each float.
				tex->image(0, depths.data(), depths.size()*4);
			}
			else if(t.kind=="3d")
			{
				Texture3D* tex = new Texture3D;
				textures.emplace_back(tex);
				tex->storage(RGBA8, 4, 4, t.layers, 1);
				tex->image(0, texels.data(), texels.size());
			}
			else if(t.kind=="2d")
			{
				Texture2D* tex = new Texture2D;
				textures.emplace_back(tex);
				tex->storage(RGBA8, 4, 4, 1);
				tex->image(0, texels.data(), texels.size());
			}
			else if(t.kind=="2darray")
			{
				Texture2DArray* tex = new Texture2DArray;
				textures.emplace_back(tex);
				tex->storage(RGBA8, 4, 4, t.layers, 1);
				// Layer by layer, 64 bytes each, so layer 2 starts at byte 128.
				for(unsigned l=0; l<t.layers; ++l)
					tex->layer_image(0, l, &texels[l*64]);
			}
			else
			{
				TextureCube* tex = new TextureCube;
				textures.emplace_back(tex);
				tex->storage(RGBA8, 4, 1);
				// Face number f takes the same 64 bytes as in set_raw, which keeps the cube map
				// alike on each road.
				for(unsigned f=0; f<6; ++f)
					tex->image(static_cast<TextureCubeFace>(f), 0, &texels[f*64], 64);
			}
			// Each element's unit by its own name.
			int unit = (e ? program->get_uniform_binding(Tag(t.name+"["+std::to_string(e)+"]")) : first);
			if(unit<0)
				return "the engine has no unit for sampler "+t.name;
			state.set_texture(unit, textures.back().get(), -1, t.kind=="2dshadow" ? &shadow_sampler : &sampler);
		}
	}
	// At the units the module's text gives.
	for(const UniformSettings::Image& i: settings.images)
	{
		Texture2D* tex = new Texture2D;
		textures.emplace_back(tex);
		tex->storage(i.format=="r32f" ? R32F : RGBA32F, 4, 4, 1);
		std::vector<std::uint32_t> words = get_image_words(i);
		tex->image(0, words.data(), words.size()*4);
		state.set_storage_texture(i.unit, tex);
		// Kept in the order of settings.images, which read_images counts on.
		images.push_back(tex->get_id());
	}
	state.apply();
	return std::string();
}

// Needs run.shaders filled already: its first stage tells compute from drawing, and for the SPIR-V
// roads supplies the code.
void run_engine_road(RoadRun& run, const std::string& source, Road road, const std::vector<std::uint32_t>& buffer,
	const Draw& draw, const UniformSettings& settings)
{
	// Lives until the function ends, so its textures are still there for read_images.
	EngineRoad engine;
	try
	{
		if(road==OUR_GLSL)
		{
			GlslModule* glsl = new GlslModule;
			engine.module.reset(glsl);
			// Takes the module's own text, so the engine compiles it again; the GLSL already in
			// run.shaders is what the listing shows.
			glsl->set_source(source);
		}
		else
		{
			SpirVModule* spirv = new SpirVModule;
			engine.module.reset(spirv);
			// The first stage is enough, because compile_road_spirv gives each stage the same
			// whole module.
			const std::vector<std::uint32_t>& words = run.shaders.front().spirv;
			Qor::IO::Memory code(reinterpret_cast<const char*>(words.data()), words.size()*4);
			spirv->load_code(code);
		}
		if(engine.module)
			engine.program.reset(new Program(*engine.module, { }));
	}
	catch(const std::exception& e)
	{
		run.error = std::string("the engine refused it: ")+e.what();
		return;
	}
	bool compute = (run.shaders.front().type==GL_COMPUTE_SHADER);
	run.buffer = ComputeRunner::run_program([&](){
		try
		{
			return engine.set_up(settings);
		}
		catch(const std::exception& e)
		{
			// The uniforms the program does have are added to the message, so that a name that
			// does not match can be seen at once.
			std::string known;
			for(const ReflectData::UniformInfo& u: engine.program->get_reflect_data().uniforms)
				known += " "+u.name;
			return std::string("the engine could not set it: ")+e.what()+"; the program has"+known;
		}
	}, compute, buffer, run.error, draw);
	read_images(settings, engine.images, run);
}

/** glslang's SPIR-V of each stage's GLSL text, a module per stage, run with
the values set at the places given. */
void run_glslang_road(RoadRun& run, const std::vector<ComputeRunner::Shader>& texts, const std::vector<std::uint32_t>& buffer,
	const Draw& draw, const char* whose, const UniformSettings& settings, const RawPlaces& places)
{
	// Copied before anything can fail, so the listing has the texts even when glslang refuses one.
	// The version is raised in this copy alone.
	run.shaders = texts;
	for(ComputeRunner::Shader& s: run.shaders)
	{
		raise_version_for_spirv(s.glsl);
		GlslangResult status = compile_road_glslang(s, s.spirv);
		// The first refusal ends the road, as a program lacking a stage would tell nothing.
		if(status.status!=0)
		{
			run.error = std::string("glslang refused ")+whose+": "+status.log;
			return;
		}
	}
	run_raw_road(run, buffer, draw, settings, places);
}

bool contains_road(const std::vector<Road>& roads, Road r)
{
	for(Road s: roads)
		if(s==r)
			return true;
	return false;
}

} // namespace

// Writes each road's outcome to its own entry of runs. One road's refusal does not stop the
// others, and entries of roads not asked for stay as they were, save that OUR_GLSL's text or error
// is also filled in for GLSLANG_SPIRV.
void run_roads(const std::string& module, const std::vector<std::uint32_t>& buffer,
	const std::vector<Road>& roads, RoadRun (&runs)[N_ROADS], const Draw& draw, const UniformSettings& settings)
{
	if(contains_road(roads, SOURCE))
		run_glslang_road(runs[SOURCE], get_source_shaders(module), buffer, draw, "the source", settings, get_source_places());
	// Both roads start from the same GLSL, so it is compiled once and a refusal is noted for both.
	if(contains_road(roads, OUR_GLSL) || contains_road(roads, GLSLANG_SPIRV))
	{
		std::vector<ComputeRunner::Shader> glsl;
		try
		{
			glsl = compile_road_glsl(module, !settings.empty());
		}
		catch(const std::exception& e)
		{
			runs[OUR_GLSL].error = runs[GLSLANG_SPIRV].error = std::string("our compiler refused it: ")+e.what();
		}
		// Empty after a refusal, which then skips both roads.
		if(!glsl.empty())
		{
			runs[OUR_GLSL].shaders = glsl;
			if(contains_road(roads, OUR_GLSL))
			{
				if(settings.empty())
					run_road(runs[OUR_GLSL], buffer, draw);
				else
					run_engine_road(runs[OUR_GLSL], module, OUR_GLSL, buffer, draw, settings);
			}
			if(contains_road(roads, GLSLANG_SPIRV))
			{
				std::string error;
				// Held here through the run, because the functions it gives ask its program.
				// Without settings no program is made, and the source's places only fill the
				// argument.
				std::unique_ptr<GlslPlaces> places;
				if(!settings.empty())
					places.reset(new GlslPlaces(glsl, error));
				if(!error.empty())
					runs[GLSLANG_SPIRV].error = error;
				else
					run_glslang_road(runs[GLSLANG_SPIRV], glsl, buffer, draw, "our GLSL", settings,
						places ? places->get() : get_source_places());
			}
		}
	}
	for(Road r: { OUR_SPIRV, UNOPTIMISED_SPIRV })
	{
		if(!contains_road(roads, r))
			continue;
		try
		{
			// The two roads differ in this flag alone, so a difference between their results
			// points to the optimiser.
			runs[r].shaders = compile_road_spirv(module, r==OUR_SPIRV);
		}
		catch(const std::exception& e)
		{
			runs[r].error = std::string("our compiler refused it: ")+e.what();
			continue;
		}
		// One check covers the program, as the stages share these words. Refused code is not
		// handed to the driver.
		ToolResult check = validate_road_spirv(runs[r].shaders.front().spirv);
		if(check.status!=0)
			runs[r].error = "spirv-val refused it: "+check.output;
		else if(settings.empty())
			run_road(runs[r], buffer, draw);
		else
			run_engine_road(runs[r], module, r, buffer, draw, settings);
	}
}

} // namespace QorTest
