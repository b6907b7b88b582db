// Storage blocks with a runtime-sized last member, implicitly sized arrays
// and images added to a finished module, each stage working on words and
// elements of its own, so that every invocation of a stage stores the same.
#include <algorithm>
#include <stdexcept>
#include <vector>
#include "tests/gl/sl/random_module_generator.h"

namespace QorTest {
namespace Generation {

namespace {

const char stage_pragma[] = "#pragma QOR stage(";
const char main_head[] = "void main()\n{\n";

/** Elements of a runtime-sized array that one stage takes: ints or RS. */
const unsigned stage_ints = 8;
const unsigned stage_structs = 2;

class ResourceWriter
{
private:
	Random random;
	const RandomModuleOptions& options;
	std::vector<std::string> stages;
	/** Per stage: globals before its main, statements at its start. */
	std::vector<std::string> globals;
	std::vector<std::string> bodies;
	/** Before the buffer Data, what every stage sees. */
	std::string shared;
	/** Members added at the end of Data. */
	std::string members;
	std::string settings;
	unsigned n_names = 0;
	bool structs_declared = false;

public:
	ResourceWriter(std::uint32_t seed, const RandomModuleOptions& o):
		random(Random(seed^0x68E31DA4ull).next()), options(o) { }

	std::string write(const std::string& module);

private:
	std::string new_name(const char* prefix) { return prefix+std::to_string(n_names++); }
	void declare_struct();
	/** A runtime-sized last member of Data (rt) or of a block of its own at
	binding 1 over the buffer's words from random_module_tail_word on. */
	void runtime_array(unsigned data_words);
	void implicit_array(unsigned s);
	void image(unsigned s, unsigned& next_unit);
	/** A constant index k as a literal, a masked or a folded expression. */
	std::string constant_index(unsigned k);
};

void ResourceWriter::declare_struct()
{
	if(!structs_declared)
		shared += "struct RS { int a; ivec2 b; };\n";
	structs_declared = true;
}

std::string ResourceWriter::constant_index(unsigned k)
{
	switch(random.below(5))
	{
	case 0:
		return std::to_string(k+8*(1+random.below(3)))+" & 7";
	case 1:
	{
		unsigned a = random.below(k+1);
		return "("+std::to_string(a)+" + "+std::to_string(k-a)+")";
	}
	case 2:
		return "("+std::to_string(k<<1)+" >> 1)";
	default:
		return std::to_string(k);
	}
}

/** xw[15], which no stage writes, holds 0xDEADBEEF: values the compiler cannot know. */
const char unknown[] = "(xw[15] >> 28)";
const char unknown_mask[] = "(xw[15] & 7)";

void ResourceWriter::runtime_array(unsigned data_words)
{
	bool own_block = random.chance(50);
	bool structure = random.chance(45);
	std::string name;
	unsigned length;
	if(structure)
		declare_struct();
	if(own_block)
	{
		// int n; then ints at 4 bytes or RS at 8.
		bool named = random.chance(60);
		std::string instance = (named ? new_name("xsb") : std::string());
		std::string member = (structure ? new_name("xtail") : new_name("xt"));
		std::string count = new_name("xn");
		unsigned words = random_module_buffer_words-random_module_tail_word;
		length = (structure ? (words-2)/4 : words-1);
		shared += "layout(std430, binding=1) buffer "+new_name("XSB")+" { int "+count+"; "
			+(structure ? "RS " : "int ")+member+"[]; }"+(named ? " "+instance : std::string())+";\n";
		name = (named ? instance+"." : std::string())+member;
		// The count, written by the first stage alone.
		std::string prefix = (named ? instance+"." : std::string());
		bodies[0] += "  "+prefix+count+" = "+unknown+" * 3 + "+std::to_string(random.below(9))+";\n";
	}
	else
	{
		name = new_name("xrt");
		members += std::string(structure ? " RS " : " int ")+name+"[];";
		unsigned words = random_module_buffer_words-data_words;
		length = (structure ? words/4 : words);
	}
	unsigned per_stage = (structure ? stage_structs : stage_ints);
	if(length<per_stage*stages.size())
		throw std::logic_error("a runtime-sized array too short for its stages");
	for(unsigned s=0; s<stages.size(); ++s)
	{
		// The stage's elements from the end, by constants and by masked indices known at run time.
		std::vector<unsigned> written;
		auto element = [&](unsigned j){
			unsigned k = s*per_stage+j+1;
			if(random.chance(50))
				return name+"["+std::to_string(length-k)+"]";
			return name+"["+std::to_string(static_cast<int>(length-k)-7)+" + "+unknown_mask+"]";
		};
		auto value = [&](){
			std::string v = std::to_string(random.below(40))+" - "+unknown;
			for(unsigned i=0, n=random.below(3); i<n && !written.empty(); ++i)
			{
				unsigned j = written[random.below(written.size())];
				// Only elements this invocation stored: another's stores are of the same values.
				std::string read = element(j);
				v += " + "+read+(structure ? (random.chance(50) ? ".a" : ".b.y") : "")+" * "+std::to_string(1+random.below(5));
			}
			return v;
		};
		std::string& body = bodies[s];
		for(unsigned j=0, n=1+random.below(per_stage); j<n; ++j)
		{
			if(structure)
			{
				if(random.chance(50))
					body += "  "+element(j)+" = RS("+value()+", ivec2("+value()+", "+std::to_string(random.below(9))+"));\n";
				else
				{
					std::string e = element(j);
					body += "  "+e+".a = "+value()+";\n  "+e+".b = ivec2("+value()+", -"+std::to_string(random.below(9))+");\n";
				}
			}
			else
				body += "  "+element(j)+" = "+value()+";\n";
			written.push_back(j);
		}
	}
}

void ResourceWriter::implicit_array(unsigned s)
{
	unsigned size = 2+random.below(5);
	bool global = random.chance(50);
	std::string g = new_name("xgi");
	std::string& body = bodies[s];
	if(global)
		globals[s] += "int "+g+"[];\n";
	else
		body += "  int "+g+"[];\n";
	// The last element only in a declaration's initialiser, or in a masked index.
	std::string sum;
	std::string last;
	for(unsigned k=0; k<size; ++k)
	{
		std::string v = std::to_string(static_cast<int>(random.below(30))-10)+(k ? " + "+g+"["+constant_index(random.below(k))+"]" : "");
		if(k+1==size && random.chance(60))
		{
			last = new_name("xgv");
			body += "  int "+last+" = ("+g+"["+constant_index(k)+"] = "+v+");\n";
		}
		else
			body += "  "+g+"["+constant_index(k)+"] = "+v+";\n";
	}
	for(unsigned i=0, n=1+random.below(3); i<n; ++i)
	{
		std::string local = new_name("xgv");
		body += "  int "+local+" = "+g+"["+constant_index(random.below(size))+"];\n";
		sum += (sum.empty() ? "" : " + ")+local+" * "+std::to_string(1+random.below(5));
	}
	if(!last.empty())
		sum += " + "+last;
	body += "  xws += "+sum+";\n";
}

void ResourceWriter::image(unsigned s, unsigned& next_unit)
{
	// 4x4 images the roads fill with small whole floats, r32f or rgba32f.
	bool single = random.chance(50);
	std::string name = new_name("xim");
	unsigned unit = next_unit++;
	const char* format = (single ? "r32f" : "rgba32f");
	shared += "layout("+std::string(format)+", binding="+std::to_string(unit)+") uniform image2D "+name+";\n";
	settings += "// image: "+name+" "+format+" "+std::to_string(unit)+" "+std::to_string(unit)+"\n";
	std::string& body = bodies[s];
	// Each stage its own row, loads from the row's first two texels and stores to the others, which the roads
	// read back: a load of a texel stored before shows the driver's order, not the module's.
	std::string row = std::to_string(s)+")";
	auto load = [&](){
		std::string l = "imageLoad("+name+", ivec2("+std::to_string(random.below(2))+", "+row+")";
		return "int("+l+"."+(single ? 'x' : "xyzw"[random.below(4)])+")";
	};
	body += "  ivec2 "+name+"Size = imageSize("+name+");\n";
	std::string sum = name+"Size.x * 5 + "+name+"Size.y";
	for(unsigned i=0, n=1+random.below(3); i<n; ++i)
		sum += " + "+load()+" * "+std::to_string(1+random.below(7));
	body += "  xws += "+sum+";\n";
	for(unsigned x=2+random.below(2); x<4; ++x)
		body += "  imageStore("+name+", ivec2("+std::to_string(x)+", "+row+", vec4(float("+std::to_string(random.below(20))+" + "
			+load()+"), float("+name+"Size.y), -2.0, float(xws)));\n";
}

std::string ResourceWriter::write(const std::string& module)
{
	std::string::size_type first = module.find(stage_pragma);
	if(first==std::string::npos)
		throw std::invalid_argument("the module has no stage pragma");
	for(std::string::size_type at=first; at!=std::string::npos; at=module.find(stage_pragma, at+1))
	{
		std::string::size_type name = at+sizeof(stage_pragma)-1;
		stages.push_back(module.substr(name, module.find(')', at)-name));
	}
	globals.resize(stages.size());
	bodies.resize(stages.size());
	std::string text = module;
	std::string::size_type data = text.find("buffer Data {");
	if(data==std::string::npos)
		throw std::invalid_argument("the module has no buffer Data");
	std::string::size_type close = text.find('}', data);
	// The words Data has: the uniforms' words end it at 96, else the stage words at 80, else r at 48.
	bool uniform_words = (text.substr(data, close-data).find(" uw[16];")!=std::string::npos);
	bool stage_words = (stages.size()>1);
	unsigned data_words = (uniform_words ? 96 : stage_words ? 80 : 48)+16;
	bool any = false;
	if(options.runtime_arrays && random.chance(35))
	{
		runtime_array(data_words);
		any = true;
	}
	if(options.implicit_arrays)
		for(unsigned s=0; s<stages.size(); ++s)
			if(random.chance(25))
			{
				implicit_array(s);
				any = true;
			}
	if(options.images && random.chance(25))
	{
		// In a compute stage or the fragment stage, the last.
		unsigned next_unit = 0;
		for(unsigned i=0, n=1+random.below(2); i<n; ++i)
			image(stages.size()-1, next_unit);
		any = true;
	}
	if(!any)
		return module;
	text.insert(close, " int xw[16];"+members+" ");
	std::string::size_type at = text.find(stage_pragma);
	for(unsigned s=0; s<stages.size(); ++s)
	{
		std::string::size_type m = text.find(main_head, at);
		if(m==std::string::npos)
			throw std::invalid_argument("a stage without main");
		// Summed in a local: the stage's invocations store the same word.
		std::string store = "  int xws = "+std::to_string(random.below(50))+";\n"+bodies[s]+"  xw["+std::to_string(s)+"] = xws;\n";
		text.insert(m+sizeof(main_head)-1, store);
		text.insert(m, globals[s]);
		at = text.find(stage_pragma, m);
		if(at==std::string::npos && s+1<stages.size())
			throw std::invalid_argument("fewer stage pragmas than stages");
	}
	// Before Data, which the struct's array may end.
	std::string::size_type line = text.rfind('\n', text.find("buffer Data {"));
	text.insert(line==std::string::npos ? 0 : line+1, settings+shared);
	return text;
}

}

std::string add_random_resources(const std::string& module, std::uint32_t seed, const RandomModuleOptions& options)
{
	if(!options.runtime_arrays && !options.implicit_arrays && !options.images)
		return module;
	return ResourceWriter(seed, options).write(module);
}

} // namespace Generation
} // namespace QorTest
