// Uniforms, uniform blocks and samplers added to a finished module: declared
// where every stage sees them, read by each stage and by shared helpers into
// words of their own, with the values a road sets written beside them.
#include <algorithm>
#include <stdexcept>
#include "tests/gl/sl/random_module_generator.h"

namespace QorTest {
namespace Generation {

namespace {

/** A type a uniform or a member may have: base 'i', 'u' or 'f', columns of
rows (one column for a scalar or vector). */
struct UniformType
{
	const char* name;
	char base;
	unsigned columns;
	unsigned rows;
};

const UniformType uniform_types[] = {
	{ "int", 'i', 1, 1 }, { "uint", 'u', 1, 1 }, { "float", 'f', 1, 1 },
	{ "ivec2", 'i', 1, 2 }, { "ivec3", 'i', 1, 3 }, { "ivec4", 'i', 1, 4 },
	{ "uvec2", 'u', 1, 2 }, { "uvec3", 'u', 1, 3 }, { "uvec4", 'u', 1, 4 },
	{ "vec2", 'f', 1, 2 }, { "vec3", 'f', 1, 3 }, { "vec4", 'f', 1, 4 },
	{ "mat2", 'f', 2, 2 }, { "mat3", 'f', 3, 3 }, { "mat4", 'f', 4, 4 },
	{ "mat2x3", 'f', 2, 3 }, { "mat2x4", 'f', 2, 4 }, { "mat3x2", 'f', 3, 2 },
	{ "mat3x4", 'f', 3, 4 }, { "mat4x2", 'f', 4, 2 }, { "mat4x3", 'f', 4, 3 } };

const unsigned n_uniform_types = sizeof(uniform_types)/sizeof(uniform_types[0]);

/** The struct types the modules may use; UT inside US. */
const char struct_types[] = "struct UT { ivec2 p; float q; };\nstruct US { vec2 a; int c[2]; UT t; };\n";

/** A leaf of what a road sets: a value or an array of them, by the name the
engine knows it by. */
struct Leaf
{
	std::string name;
	const UniformType* type;
	unsigned count;
	/** glslang's location of the first element; for a block member its offset. */
	unsigned location;
	unsigned stride;
	bool row_major;
	std::vector<int> values;
};

/** What the module declares and how the stages read it. */
class UniformWriter
{
private:
	Random random;
	/** Draws for the forms added last, so that a seed writes the rest as before them. */
	Random added;
	const RandomModuleOptions& options;
	/** Before the first stage, ours and glslang's. */
	std::string declarations;
	std::string helpers;
	std::string settings;
	/** Int expressions of what is declared, each free of the invocation,
	and the loose struct they read, whose reads one stage alone makes; -1 for
	no such struct. */
	std::vector<std::pair<std::string, int>> reads;
	int one_stage = -1;
	int n_one_stage = 0;
	unsigned n_names = 0;
	unsigned next_location = 0;
	unsigned next_binding = 1;
	unsigned next_unit = 0;
	unsigned next_texture = 0;
	/** The kinds of sampler declared so far, a bit each, and the kind of
	the array read at a uniform's index (-1 for none): llvmpipe's code for
	such a read fails to compile, or crashes, beside samplers of other kinds. */
	unsigned sampler_kinds = 0;
	int indexed_kind = -1;
	bool structs_declared = false;
	/** The member types of each block so far. */

public:
	UniformWriter(std::uint32_t seed, const RandomModuleOptions& o):
		random(Random(seed^0xC2B2AE35ull).next()), added(Random(seed^0x27220A95ull).next()), options(o) { }

	std::string write(const std::string& module);

private:
	std::string new_name(const char* prefix) { return prefix+std::to_string(n_names++); }
	const UniformType& random_type(bool non_square);
	std::vector<int> random_values(const UniformType&, unsigned count);
	/** A read of one component of a value as an int. */
	std::string component(const std::string& value, const UniformType&);
	std::string set_line(const char* what, const Leaf&) const;
	void loose_uniform();
	void struct_uniform();
	/** The leaves of a US at name, for a loose uniform (locations) or a
	block's member (offsets from base). */
	void struct_leaves(const std::string& name, const std::string& read, std::vector<Leaf>& leaves, unsigned& at, bool block);
	void block();
	void sampler();
	/** A uniform int of the value, which only a uniform decides. */
	std::string index_uniform(int value);
	/** A read of a 3D or shadow sampler s as a vec4. */
	std::string texel_read(unsigned kind, const std::string& s, unsigned layers);
	void add_read(const std::string& text) { reads.emplace_back(text, one_stage); }
};

const UniformType& UniformWriter::random_type(bool non_square)
{
	for(;;)
	{
		const UniformType& t = uniform_types[random.below(n_uniform_types)];
		if(non_square || t.columns==1 || t.columns==t.rows)
			return t;
	}
}

std::vector<int> UniformWriter::random_values(const UniformType& t, unsigned count)
{
	std::vector<int> values;
	for(unsigned i=0; i<t.columns*t.rows*count; ++i)
		values.push_back(t.base=='u' ? static_cast<int>(random.below(40)) : static_cast<int>(random.below(41))-20);
	return values;
}

std::string UniformWriter::component(const std::string& value, const UniformType& t)
{
	static const char xyzw[] = "xyzw";
	std::string text = value;
	if(t.columns>1)
		text += "["+std::to_string(random.below(t.columns))+"]";
	if(t.rows>1)
		text += (random.chance(50) ? std::string(".")+xyzw[random.below(t.rows)] : "["+std::to_string(random.below(t.rows))+"]");
	return t.base=='i' ? text : "int("+text+")";
}

std::string UniformWriter::set_line(const char* what, const Leaf& l) const
{
	std::string text = std::string("// ")+what+": "+l.name+" "+l.type->name+" "+std::to_string(l.count)+" "
		+std::to_string(l.location)+" "+std::to_string(l.stride)+" "+(l.row_major ? "1" : "0")+" :";
	for(int v: l.values)
		text += " "+std::to_string(v);
	return text+"\n";
}

/** A value or an array of two or three, read by constant subscripts and
by one that only a uniform int decides. */
void UniformWriter::loose_uniform()
{
	const UniformType& t = random_type(true);
	unsigned count = (random.chance(35) ? 2+random.below(2) : 1);
	std::string name = new_name("u");
	std::string declarator = std::string(t.name)+" "+name+(count>1 ? "["+std::to_string(count)+"]" : "");
	Leaf leaf{ name, &t, count, next_location, 0, false, random_values(t, count) };
	// A matrix takes one location, as every other loose value.
	next_location += count;
	declarations += "uniform "+declarator+"; "+glslang_mark+"layout(location="+std::to_string(leaf.location)
		+") uniform "+declarator+";\n";
	settings += set_line("uniform", leaf);
	for(unsigned i=0, n=1+random.below(2); i<n; ++i)
	{
		std::string element = name;
		if(count>1)
			element += "["+std::to_string(random.below(count))+"]";
		add_read(component(element, t));
	}
	if(count>1)
	{
		// The index of the last element, from a uniform of its own.
		std::string index = new_name("u");
		Leaf last{ index, &uniform_types[0], 1, next_location++, 0, false, { static_cast<int>(count-1) } };
		declarations += "uniform int "+index+"; "+glslang_mark+"layout(location="+std::to_string(last.location)
			+") uniform int "+index+";\n";
		settings += set_line("uniform", last);
		add_read(component(name+"["+index+"]", t));
	}
}

void UniformWriter::struct_leaves(const std::string& name, const std::string& read, std::vector<Leaf>& leaves, unsigned& at,
	bool block)
{
	static const UniformType& vec2 = uniform_types[9];
	static const UniformType& int1 = uniform_types[0];
	static const UniformType& ivec2 = uniform_types[3];
	static const UniformType& float1 = uniform_types[2];
	// std140: a struct starts and ends on 16 bytes; an array's elements take 16 each.
	if(block)
		at = (at+15)&~15u;
	leaves.push_back({ name+".a", &vec2, 1, at, 0, false, random_values(vec2, 1) });
	at += (block ? 16 : 1);
	leaves.push_back({ name+".c", &int1, 2, at, 16, false, random_values(int1, 2) });
	at += (block ? 32 : 2);
	leaves.push_back({ name+".t.p", &ivec2, 1, at, 0, false, random_values(ivec2, 1) });
	at += (block ? 8 : 1);
	leaves.push_back({ name+".t.q", &float1, 1, at, 0, false, random_values(float1, 1) });
	at += (block ? 8 : 1);
	add_read(read+".c[1] * 3 + int("+read+".a.y)");
	add_read(read+".t.p.x - int("+read+".t.q) * 5");
}

/** A US or an array of two, read member by member. */
void UniformWriter::struct_uniform()
{
	unsigned count = (random.chance(50) ? 2 : 1);
	std::string name = new_name("us");
	std::string declarator = "US "+name+(count>1 ? "[2]" : "");
	unsigned location = next_location;
	// Through SPIR-V, Mesa reads a loose struct that two stages read as zeros in the second.
	one_stage = n_one_stage++;
	declarations += "uniform "+declarator+"; "+glslang_mark+"layout(location="+std::to_string(location)
		+") uniform "+declarator+";\n";
	std::vector<Leaf> leaves;
	for(unsigned i=0; i<count; ++i)
	{
		std::string element = name+(count>1 ? "["+std::to_string(i)+"]" : "");
		struct_leaves(element, element, leaves, next_location, false);
	}
	for(const Leaf& l: leaves)
		settings += set_line("uniform", l);
	one_stage = -1;
}

/** A std140 block, named, unnamed or an array of two, of values, arrays,
row-major matrices and structs. */
void UniformWriter::block()
{
	std::string block_name = new_name("UB");
	unsigned form = random.below(3);
	unsigned count = (form==2 ? 2 : 1);
	std::string instance = (form==1 ? std::string() : new_name("ub"));
	// What the engine calls a member: the block's name and the member's for a named block.
	std::string prefix = (form==1 ? std::string() : block_name+".");
	// What the stage reads a member by, of either element of an array.
	std::vector<bool> elements_read(count);
	auto reader = [&](){
		unsigned e = random.below(count);
		elements_read[e] = true;
		return form==1 ? std::string() : instance+(count>1 ? "["+std::to_string(e)+"]" : "")+".";
	};
	std::vector<Leaf> leaves;
	std::string body;
	unsigned at = 0;
	/** The members not of structs, which an index a uniform gives may read. */
	std::vector<std::pair<std::string, const UniformType*>> plain;
	for(unsigned i=0, n=1+random.below(4); i<n; ++i)
	{
		std::string member = (form==1 ? new_name("um") : "m"+std::to_string(i));
		unsigned shape = random.below(10);
		if(shape>=8)
		{
			structs_declared = true;
			unsigned elements = (random.chance(50) ? 2 : 1);
			body += " US "+member+(elements>1 ? "[2]" : "")+";";
			for(unsigned e=0; e<elements; ++e)
			{
				std::string element = member+(elements>1 ? "["+std::to_string(e)+"]" : "");
				struct_leaves(prefix+element, reader()+element, leaves, at, true);
			}
			at = (at+15)&~15u;
			continue;
		}
		bool row_major = false;
		const UniformType& t = random_type(true);
		if(t.columns>1 && random.chance(40))
			row_major = true;
		unsigned elements = (shape>=6 ? 2 : 1);
		// std140: vectors of three and four and every array and matrix on 16 bytes.
		unsigned vectors = (row_major ? t.rows : t.columns), width = (row_major ? t.columns : t.rows);
		unsigned align = (elements>1 || t.columns>1 || width>2 ? 16 : width*4);
		at = (at+align-1)/align*align;
		unsigned vector_stride = (elements>1 || t.columns>1 ? 16 : width*4);
		unsigned stride = vectors*vector_stride;
		Leaf leaf{ prefix+member, &t, elements, at, stride, row_major, random_values(t, elements) };
		at += (elements>1 || t.columns>1 ? elements*stride : width*4);
		body += std::string(" ")+(row_major ? "layout(row_major) " : "")+t.name+" "+member
			+(elements>1 ? "["+std::to_string(elements)+"]" : "")+";";
		leaves.push_back(leaf);
		add_read(component(reader()+member+(elements>1 ? "["+std::to_string(random.below(elements))+"]" : ""), t));
		plain.emplace_back(member+(elements>1 ? "[1]" : ""), &t);
	}
	if(count>1 && options.indexed_opaque_arrays && !plain.empty() && added.chance(60))
	{
		std::swap(random, added);
		const auto& m = plain[random.below(plain.size())];
		std::string index = index_uniform(static_cast<int>(random.below(count)));
		add_read(component(instance+"["+index+"]."+m.first, *m.second));
		std::swap(random, added);
	}
	// An element no stage reads has no binding, nor a unit to check.
	for(unsigned e=0; e<count; ++e)
		if(!elements_read[e])
		{
			const Leaf& l = leaves.front();
			add_read(component(instance+"["+std::to_string(e)+"]."+l.name.substr(prefix.size())+(l.count>1 ? "[0]" : ""), *l.type));
		}
	unsigned size = (at+15)&~15u;
	unsigned binding = next_binding;
	next_binding += count;
	std::string tail = " }"+(instance.empty() ? std::string() : " "+instance+(count>1 ? "[2]" : ""))+";";
	// On one line, which glslang reads with its binding.
	declarations += "layout(std140) uniform "+block_name+" {"+body+tail+" "+glslang_mark+"layout(std140, binding="
		+std::to_string(binding)+") uniform "+block_name+" {"+body+tail+"\n";
	settings += "// block: "+block_name+" "+std::to_string(count)+" "+std::to_string(binding)+" "+std::to_string(size)+"\n";
	for(unsigned e=0; e<count; ++e)
	{
		// Each element of an array its own values by its own names, so that a wrong binding shows; the first by the
		// block's name alone too.
		std::string names = (e==0 && random.chance(50) ? prefix : block_name+"["+std::to_string(e)+"].");
		if(count>1)
			settings += "// element: "+std::to_string(e)+"\n";
		for(Leaf l: leaves)
		{
			if(count>1)
				l.name = names+l.name.substr(prefix.size());
			if(e)
				l.values = random_values(*l.type, l.count);
			settings += set_line("member", l);
		}
	}
}

/** A sampler of a 2D, 2D array or cube texture, or an array of two, read
by texelFetch, texture and textureLod at texel centres, whole or through a
shared helper that takes it. */
std::string UniformWriter::index_uniform(int value)
{
	std::string name = new_name("u");
	Leaf leaf{ name, &uniform_types[0], 1, next_location++, 0, false, { value } };
	declarations += "uniform int "+name+"; "+glslang_mark+"layout(location="+std::to_string(leaf.location)
		+") uniform int "+name+";\n";
	settings += set_line("uniform", leaf);
	return name;
}

std::string UniformWriter::texel_read(unsigned kind, const std::string& s, unsigned layers)
{
	auto centre = [this](){ return std::to_string(random.below(4))+".5 / 4.0"; };
	unsigned how = random.below(3);
	if(kind==4)
	{
		// Depths are multiples of 1/255: a reference of a half never meets one.
		std::string ref = std::to_string(random.below(255))+".5 / 255.0";
		std::string coord = "vec3("+centre()+", "+centre()+", "+ref+")";
		// Our compiler has no textureLod of a shadow sampler.
		return "vec4(texture("+s+", "+coord+"))";
	}
	if(how==0)
		return "texelFetch("+s+", ivec3("+std::to_string(random.below(4))+", "+std::to_string(random.below(4))+", "
			+std::to_string(random.below(layers))+"), 0)";
	std::string coord = "vec3("+centre()+", "+centre()+", "+std::to_string(random.below(layers))+".5 / "+std::to_string(layers)+".0)";
	return how==1 ? "texture("+s+", "+coord+")" : "textureLod("+s+", "+coord+", 0.0)";
}

void UniformWriter::sampler()
{
	static const char* const kinds[] = { "2d", "2darray", "cube", "3d", "2dshadow" };
	static const char* const types[] = { "sampler2D", "sampler2DArray", "samplerCube", "sampler3D", "sampler2DShadow" };
	unsigned kind = random.below(3);
	if((options.sampler3d || options.shadow_samplers) && added.chance(40))
		kind = (options.sampler3d && (!options.shadow_samplers || added.chance(50)) ? 3 : 4);
	if(indexed_kind>=0)
		kind = static_cast<unsigned>(indexed_kind);
	sampler_kinds |= 1u<<kind;
	unsigned count = (random.chance(40) ? 2 : 1);
	unsigned layers = (kind==1 ? 2+random.below(2) : kind==2 ? 6 : kind==3 ? 4 : 1);
	std::string name = new_name("ts");
	std::string declarator = std::string(types[kind])+" "+name+(count>1 ? "[2]" : "");
	declarations += "uniform "+declarator+"; "+glslang_mark+"layout(binding="+std::to_string(next_unit)+") uniform "+declarator+";\n";
	settings += "// texture: "+name+" "+kinds[kind]+" "+std::to_string(count)+" "+std::to_string(layers)+" "
		+std::to_string(next_unit)+" "+std::to_string(next_texture)+"\n";
	next_unit += count;
	next_texture += count;
	auto centre = [this](){ return std::to_string(random.below(4))+".5 / 4.0"; };
	// Every element read, as one that no stage reads has no unit.
	for(unsigned i=0, n=std::max(count, 1+random.below(2)); i<n; ++i)
	{
		std::string s = name+(count>1 ? "["+std::to_string(i<count ? i : random.below(count))+"]" : "");
		unsigned how = random.below(3);
		std::string texel;
		if(kind>=3)
			texel = texel_read(kind, s, layers);
		else if(kind==2)
		{
			// A direction of major axis 1 whose others fall on texel centres.
			static const char* const others[] = { "-0.75", "-0.25", "0.25", "0.75" };
			std::string c[3];
			unsigned major = random.below(3);
			for(unsigned k=0; k<3; ++k)
				c[k] = (k==major ? (random.chance(50) ? "1.0" : "-1.0") : others[random.below(4)]);
			std::string direction = "vec3("+c[0]+", "+c[1]+", "+c[2]+")";
			texel = (how==0 ? "textureLod("+s+", "+direction+", 0.0)" : "texture("+s+", "+direction+")");
		}
		else if(how==0)
		{
			std::string coord = (kind==0 ? "ivec2(" : "ivec3(")+std::to_string(random.below(4))+", "+std::to_string(random.below(4))
				+(kind==1 ? ", "+std::to_string(random.below(layers)) : std::string())+")";
			texel = "texelFetch("+s+", "+coord+", 0)";
		}
		else
		{
			std::string coord = (kind==0 ? "vec2(" : "vec3(")+centre()+", "+centre()
				+(kind==1 ? ", "+std::to_string(random.below(layers))+".0" : std::string())+")";
			texel = (how==1 ? "texture(" : "textureLod(")+s+", "+coord+(how==1 ? ")" : ", 0.0)");
		}
		if(random.chance(40))
		{
			// A shared helper that takes the sampler.
			std::string helper = new_name("ut");
			std::string parameter = "s";
			std::string body = texel;
			body.replace(body.find(s), s.size(), parameter);
			helpers += "int "+helper+"("+types[kind]+" "+parameter+") { return texel_int("+body+"); }\n";
			add_read(helper+"("+s+")");
		}
		else
			add_read("texel_int("+texel+")");
	}
	if(count>1 && options.indexed_opaque_arrays && added.chance(60) && sampler_kinds==1u<<kind)
	{
		// An element by an index only a uniform decides, once the loop above read each by a constant.
		indexed_kind = static_cast<int>(kind);
		std::swap(random, added);
		std::string index = index_uniform(static_cast<int>(random.below(count)));
		add_read("texel_int("+(kind>=3 ? texel_read(kind, name+"["+index+"]", layers)
			: kind==0 ? "texelFetch("+name+"["+index+"], ivec2("+std::to_string(random.below(4))+", "+std::to_string(random.below(4))+"), 0)"
			: kind==1 ? "texelFetch("+name+"["+index+"], ivec3(1, 2, "+std::to_string(random.below(layers))+"), 0)"
			: "texture("+name+"["+index+"], vec3(1.0, -0.25, 0.75))")+")");
		std::swap(random, added);
	}
}

std::string UniformWriter::write(const std::string& module)
{
	static const std::string pragma = "#pragma QOR stage(";
	std::string::size_type first = module.find(pragma);
	if(first==std::string::npos)
		throw std::invalid_argument("the module has no stage pragma");
	unsigned n_items = 2+random.below(5);
	for(unsigned i=0; i<n_items; ++i)
	{
		unsigned what = random.below(10);
		if(what<4)
			loose_uniform();
		else if(what<5)
		{
			structs_declared = true;
			struct_uniform();
		}
		else if(what<8)
			block();
		else
			sampler();
	}
	std::vector<std::string> stages;
	for(std::string::size_type at=first; at!=std::string::npos; at=module.find(pragma, at+1))
		stages.push_back(module.substr(at+pragma.size(), module.find(')', at)-at-pragma.size()));
	// Each read in a stage of its own, some in a shared helper too, others in more stages.
	std::vector<std::vector<std::string>> stage_reads(stages.size());
	std::vector<unsigned> struct_homes;
	for(int i=0; i<n_one_stage; ++i)
		struct_homes.push_back(random.below(stages.size()));
	for(const std::pair<std::string, int>& r: reads)
	{
		unsigned home = random.below(stages.size());
		if(r.second>=0)
			home = struct_homes[r.second];
		for(unsigned s=0; s<stages.size(); ++s)
			if(s==home || (random.chance(25) && r.second<0))
				stage_reads[s].push_back(r.first);
	}
	std::string shared = "int texel_int(vec4 v) { ivec4 i = ivec4(v * 255.0 + 0.5); return i.x + i.y * 3 + i.z * 7 + i.w * 11; }\n"+helpers;
	std::vector<std::string> sums(stages.size());
	for(unsigned s=0; s<stages.size(); ++s)
	{
		std::string sum;
		std::string helper_sum;
		for(const std::string& r: stage_reads[s])
		{
			std::string term = r+" * "+std::to_string(1+random.below(9));
			std::string& to = (random.chance(30) ? helper_sum : sum);
			to += (to.empty() ? "" : " + ")+term;
		}
		if(!helper_sum.empty())
		{
			std::string helper = new_name("uh");
			shared += "int "+helper+"() { return "+helper_sum+"; }\n";
			sum += (sum.empty() ? "" : " + ")+helper+"()";
		}
		sums[s] = (sum.empty() ? "0" : sum);
	}

	std::string text = module;
	// The words they are read into, past every word a module had before.
	std::string::size_type data = text.find("buffer Data {");
	if(data==std::string::npos)
		throw std::invalid_argument("the module has no buffer Data");
	std::string::size_type close = text.find('}', data);
	bool compute = (stages.size()==1 && stages[0]=="compute");
	text.insert(close, compute ? "int uwc[32]; int uw[16]; " : "int uw[16]; ");
	// In each stage's main, before anything else; every invocation stores the same.
	std::string::size_type at = text.find(pragma);
	for(unsigned s=0; s<stages.size(); ++s)
	{
		static const std::string main = "void main()\n{\n";
		std::string::size_type m = text.find(main, at);
		if(m==std::string::npos)
			throw std::invalid_argument("a stage without main");
		std::string store = "  uw["+std::to_string(s)+"] = "+sums[s]+";\n";
		text.insert(m+main.size(), store);
		at = text.find(pragma, m);
		if(at==std::string::npos && s+1<stages.size())
			throw std::invalid_argument("fewer stage pragmas than stages");
	}
	std::string head = settings+(structs_declared ? std::string(struct_types) : std::string())+declarations+shared;
	first = text.find(pragma);
	if(compute)
		// A compute module's first line is its stage.
		text.insert(text.find('\n', first)+1, head);
	else
		text.insert(first, head);
	return text;
}

}

std::string add_random_uniforms(const std::string& module, std::uint32_t seed, const RandomModuleOptions& options)
{
	if(!Random(Random(seed^0x2545F491ull).next()).chance(40))
		return module;
	return UniformWriter(seed, options).write(module);
}

} // namespace Generation
} // namespace QorTest
