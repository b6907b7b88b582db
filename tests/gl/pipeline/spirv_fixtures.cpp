/*
 * Produces SPIR-V modules for the tests and turns them into comparable text. Sources go through
 * glslangValidator, spirv-link or spirv-as by way of files in a scratch directory, or through the
 * project's own compiler without any tool. The resulting words can be loaded as a module and
 * printed by module_records, or sent through spirv-dis and a script by oracle_records, and the two
 * texts are meant to be equal. A tool that fails raises runtime_error with its output. Drawing
 * with a program needs a current GL context.
 */
#include "tests/gl/pipeline/spirv_fixtures.h"
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <sys/wait.h>
#include "core/io/memory.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/pipeline/program.h"
#include "gl/sl/compiler.h"

using namespace std;

namespace Qor {
namespace GL {

const char GLSLANG_OPENGL[] = "-G --target-env spirv1.5";
const char GLSLANG_VULKAN[] = "-V --target-env vulkan1.2";

namespace {

/** A scratch directory that goes away with its files. */
class ScratchDir
{
private:
	string path;
	vector<string> files;

public:
	ScratchDir()
	{
		// mkdtemp replaces the X characters in place, so the name must be a writable array and not
		// a literal.
		char name[] = "/tmp/qor_spirv_module_XXXXXX";
		if(!mkdtemp(name))
			throw runtime_error("mkdtemp");
		path = name;
	}

	// rmdir removes only an empty directory, so the files go first. Files not named through file()
	// would keep the directory from being removed.
	~ScratchDir()
	{
		for(const string& f: files)
			unlink(f.c_str());
		rmdir(path.c_str());
	}

	// Creates nothing, just notes the path for removal. Since this comes before the tool runs, the
	// file is also cleaned up when run throws.
	string file(const string& name)
	{
		files.push_back(path+"/"+name);
		return files.back();
	}
};

string run(const string& command)
{
	// Standard error joins the output so that the exception below can show what the tool
	// complained about.
	FILE* pipe = popen((command+" 2>&1").c_str(), "r");
	if(!pipe)
		throw runtime_error("popen");
	string output;
	char buffer[4096];
	// Reads until the tool closes its end, which keeps the complete text and lets it finish before
	// pclose waits for it.
	while(size_t n = fread(buffer, 1, sizeof(buffer), pipe))
		output.append(buffer, n);
	const int status = pclose(pipe);
	// An end by signal counts as a failure too, and WEXITSTATUS has a meaning only after a normal
	// exit.
	if(!WIFEXITED(status) || WEXITSTATUS(status))
		throw runtime_error(command+" failed:\n"+output);
	return output;
}

void write_words(const string& path, const Words& words)
{
	// The temporary stream closes at the end of the statement, so the file is complete before a
	// tool opens it.
	ofstream(path, ios::binary).write(reinterpret_cast<const char*>(words.data()), words.size()*4);
}

Words read_words(const string& path)
{
	ifstream in(path, ios::binary);
	// The extra parentheses keep this from being parsed as a function declaration.
	string bytes((istreambuf_iterator<char>(in)), istreambuf_iterator<char>());
	// Division drops a partial word at the end: 22 bytes give 5 words. A file that cannot be
	// opened gives none.
	Words words(bytes.size()/4);
	copy(bytes.begin(), bytes.begin()+words.size()*4, reinterpret_cast<char*>(words.data()));
	return words;
}

} // namespace

Words glslang_spirv(const string& source, const string& suffix, const string& options)
{
	ScratchDir dir;
	// glslangValidator tells the stage from the file's extension, so ".frag" has to end the name.
	const string in = dir.file("shader"+suffix);
	const string out = dir.file("shader.spv");
	ofstream(in) << source;
	run("glslangValidator "+options+" -o "+out+" "+in);
	return read_words(out);
}

Words link_spirv(const vector<Words>& modules)
{
	ScratchDir dir;
	string command = "spirv-link --target-env spv1.5";
	for(size_t i=0; i<modules.size(); ++i)
	{
		const string path = dir.file(to_string(i)+".spv");
		write_words(path, modules[i]);
		command += " "+path;
	}
	const string out = dir.file("linked.spv");
	run(command+" -o "+out);
	return read_words(out);
}

Words assemble_spirv(const string& assembly)
{
	ScratchDir dir;
	const string in = dir.file("module.spvasm");
	const string out = dir.file("module.spv");
	ofstream(in) << assembly;
	run("spirv-as --target-env spv1.5 -o "+out+" "+in);
	return read_words(out);
}

Words compile_spirv(const string& source)
{
	SL::Compiler compiler(SL::Features::latest(OPENGL));
	compiler.set_source(source, "test.glsl");
	compiler.compile(SL::Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

array<unsigned char, 4> draw_centre(const Program& program)
{
	// Asking loads the entry points.
	if(!GL_ARB_vertex_array_object || !GL_ARB_shader_objects)
		throw runtime_error("the driver lacks the plain GL calls of the test");
	// The program gets no vertex data, but a core profile still refuses to draw without a vertex
	// array object.
	GLuint vao = 0;
	glGenVertexArrays(1, &vao);
	glBindVertexArray(vao);
	glViewport(0, 0, 64, 64);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	glUseProgram(program.get_id());
	glDrawArrays(GL_TRIANGLES, 0, 3);
	array<unsigned char, 4> pixel = { };
	// Pixel 32, 32 lies at the middle of the 64x64 viewport set above.
	glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
	glUseProgram(0);
	glBindVertexArray(0);
	glDeleteVertexArrays(1, &vao);
	return pixel;
}

// Passes on the exceptions of load_code, in which case the module is freed; otherwise the caller
// owns it.
unique_ptr<SpirVModule> load_module(const Words& words)
{
	IO::Memory io(reinterpret_cast<const char*>(words.data()), words.size()*4);
	unique_ptr<SpirVModule> module(new SpirVModule);
	module->load_code(io);
	return module;
}

string oracle_records(const Words& words)
{
	ScratchDir dir;
	const string path = dir.file("module.spv");
	write_words(path, words);
	// QOR_SPIRV_RECORDS_SCRIPT must be defined by the build as a string literal, because it is
	// joined to the text before it at compile time.
	return run("spirv-dis --raw-id --no-header --no-indent "+path+" | python3 " QOR_SPIRV_RECORDS_SCRIPT);
}

// The tests compare this text with the script's as a whole, so order, spacing and field names must
// change in both places together.
string module_records(const SpirVModule& module)
{
	ostringstream out;
	for(const SpirVModule::EntryPoint& e: module.get_entry_points())
	{
		out << "entry " << e.stage << ' ' << e.name << " local=" << e.compute_local_size[0] << ','
			<< e.compute_local_size[1] << ',' << e.compute_local_size[2] << " iface=";
		for(size_t i=0; i<e.interface_variables.size(); ++i)
			out << (i ? "," : "") << e.interface_variables[i]->name;
		out << '\n';
	}
	// Members and variables that are not structs print a dash, as in "struct=-".
	auto struct_name = [](const SpirVModule::Struct* s){ return (s ? s->name : string("-")); };
	for(const SpirVModule::Struct& s: module.get_structs())
	{
		out << "struct " << s.name << " members=" << s.members.size() << '\n';
		for(const SpirVModule::StructMember& m: s.members)
			out << "  member " << m.name << " offset=" << m.offset << " array=" << m.array_size << " stride="
				<< m.array_stride << " mstride=" << m.matrix_stride << " builtin=" << m.builtin << " struct="
				<< struct_name(m.struct_type) << '\n';
	}
	for(const SpirVModule::Variable& v: module.get_variables())
		// Pointers that no OpVariable defines (function parameters) get records without an id.
		if(v.id)
			out << "variable " << v.name << " storage=" << v.storage << " location=" << v.location << " set="
				<< v.descriptor_set << " binding=" << v.binding << " array=" << v.array_size << " struct="
				<< struct_name(v.struct_type) << '\n';
	for(const SpirVModule::Constant& c: module.get_spec_constants())
		out << "spec " << c.name << " id=" << c.constant_id << " value=" << c.i_value << '\n';
	return out.str();
}

} // namespace GL
} // namespace Qor
