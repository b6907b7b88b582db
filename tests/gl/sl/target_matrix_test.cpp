#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

struct Target
{
	const char* name;
	GraphicsApi api;
	Version version;
};

const Target targets[] =
{
	{ "gl20", OPENGL, Version(2, 0) },
	{ "gl21", OPENGL, Version(2, 1) },
	{ "gl30", OPENGL, Version(3, 0) },
	{ "gl32", OPENGL, Version(3, 2) },
	{ "gl33", OPENGL, Version(3, 3) },
	{ "gl41", OPENGL, Version(4, 1) },
	{ "gl46", OPENGL, Version(4, 6) },
	{ "es20", OPENGL_ES, Version(2, 0) },
	{ "es30", OPENGL_ES, Version(3, 0) },
	{ "es32", OPENGL_ES, Version(3, 2) }
};

struct ModuleSource
{
	std::string name;
	std::string text;
};

std::string read_file(const std::string& path)
{
	std::ifstream in(path);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

/** The built-in shader modules and the module that calls every built-in
function. */
std::vector<ModuleSource> get_modules()
{
	std::vector<ModuleSource> modules;
	for(const auto& entry: std::filesystem::directory_iterator(std::string(QOR_SOURCE_DIR)+"/gl/builtin"))
	{
		std::string file = entry.path().filename().string();
		if(entry.path().extension()!=".glsl" || file=="_builtin.glsl")
			continue;
		std::string name = entry.path().stem().string();
		// Cook-Torrance lighting needs the vertex stage of common.
		std::string text = (name=="cooktorrance" ? "import common;\n" : "")+read_file(entry.path().string());
		modules.push_back({ name, text });
	}
	std::sort(modules.begin(), modules.end(), [](const ModuleSource& a, const ModuleSource& b){ return a.name<b.name; });
	modules.push_back({ "coverage", read_file(std::string(QOR_SOURCE_DIR)+"/tests/gl/sl/data/coverage.glsl") });
	return modules;
}

/** Refused module and target pairs with a text that the report must hold. */
std::map<std::pair<std::string, std::string>, std::string> read_refusals()
{
	std::map<std::pair<std::string, std::string>, std::string> refusals;
	std::istringstream in(read_file(std::string(QOR_SOURCE_DIR)+"/tests/gl/sl/data/refused_targets.txt"));
	std::string line;
	while(std::getline(in, line))
	{
		if(line.empty() || line[0]=='#')
			continue;
		std::istringstream fields(line);
		std::string module, target, reason;
		fields >> module >> target;
		std::getline(fields >> std::ws, reason);
		refusals[{ module, target }] = reason;
	}
	return refusals;
}

const char* get_suffix(Stage::Type type)
{
	static const char* const suffixes[] = { "", ".vert", ".tesc", ".tese", ".geom", ".frag", ".comp" };
	return suffixes[type];
}

/** Stages of library modules without main of their own wait for the
optimiser, which removes them. */
bool has_main(const Stage& stage)
{
	for(const auto& s: stage.content.body)
		if(const FunctionDeclaration* func = dynamic_cast<const FunctionDeclaration*>(s.get()))
			if(func->name=="main" && func->definition==func)
				return true;
	return false;
}

} // namespace

/* Every stage that a compile for a target makes passes the reference
compiler and links with the others; or the compile is refused for a reason
listed in the table. */
TEST(TargetMatrix, ModulesCompileForEveryTargetOrAreRefused)
{
	std::vector<ModuleSource> modules = get_modules();
	const ShaderFile limits = get_glslang_limits();
	auto refusals = read_refusals();
	for(const auto& r: refusals)
		EXPECT_NE("gl46", r.first.second) << r.first.first << ": the latest OpenGL refuses nothing";

	for(const ModuleSource& module: modules)
		for(const Target& target: targets)
		{
			SCOPED_TRACE(module.name+" "+target.name);
			auto refusal = refusals.find({ module.name, target.name });
			Compiler compiler(Features::from_api_version(target.api, target.version));
			compiler.set_source(module.text, module.name);
			// As a program build does, also without values.
			compiler.specialize({});
			try
			{
				compiler.compile(Compiler::PROGRAM);
			}
			catch(const invalid_shader_source& e)
			{
				if(refusal==refusals.end())
					ADD_FAILURE() << "unexpected refusal:\n" << module.name << ' ' << target.name << ' ' << e.what();
				else
					EXPECT_NE(std::string::npos, std::string(e.what()).find(refusal->second)) << e.what();
				continue;
			}

			EXPECT_TRUE(refusal==refusals.end()) << "compiled although listed as refused";
			// A program's stages link; compute stands alone.
			std::vector<ShaderFile> program;
			std::vector<ShaderFile> compute;
			for(Stage& stage: CompilerTestPeer::get_module(compiler).stages)
				if(has_main(stage))
					(stage.type==Stage::COMPUTE ? compute : program).push_back({ get_suffix(stage.type), compiler.get_stage_glsl(stage.type) });
			for(std::vector<ShaderFile>* files: { &program, &compute })
			{
				if(files->empty())
					continue;
				files->push_back(limits);
				GlslangResult result = run_glslang(*files);
				if(!result.status)
					continue;
				std::string texts;
				for(const ShaderFile& f: *files)
					if(f.suffix!=".conf")
						texts += "--- "+f.suffix+"\n"+f.text+"\n";
				ADD_FAILURE() << result.log << texts;
			}
		}
}

namespace {

/** The lines of a text without line directives, empty lines and lines of a
lone brace: a body that the optimiser shrank to one statement keeps the
braces it was written with, while its stored text reads back without them. */
std::string strip_lines(const std::string& text)
{
	std::istringstream in(text);
	std::string result;
	std::string line;
	while(std::getline(in, line))
	{
		std::string::size_type start = line.find_first_not_of(' ');
		bool lone_brace = (start!=std::string::npos && start+1==line.size() && (line[start]=='{' || line[start]=='}'));
		if(!line.empty() && line.compare(0, 6, "#line ") && !lone_brace)
			result += line+'\n';
	}
	return result;
}

}

/* A module stored as its combined text and compiled again for a program
gives the program of a direct compile. */
TEST(TargetMatrix, StoredModulesCompileAsTheirSources)
{
	for(const ModuleSource& module: get_modules())
	{
		SCOPED_TRACE(module.name);
		Compiler stored(Features::latest(OPENGL));
		stored.set_source(module.text, module.name);
		stored.compile(Compiler::MODULE);
		Compiler again(Features::latest(OPENGL));
		again.set_source(stored.get_combined_glsl(), "<module>");
		again.compile(Compiler::PROGRAM);

		Compiler direct(Features::latest(OPENGL));
		direct.set_source(module.text, module.name);
		direct.compile(Compiler::PROGRAM);
		ASSERT_EQ(direct.get_stages(), again.get_stages());
		for(Stage::Type type: direct.get_stages())
			EXPECT_EQ(strip_lines(direct.get_stage_glsl(type)), strip_lines(again.get_stage_glsl(type))) << Stage::get_stage_name(type);
	}
}
