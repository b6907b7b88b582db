// The tessellation shape of the random modules: a vertex stage, a control
// stage and an evaluation stage hand flat ints, ivecs, blocks and patch
// values on to a fragment stage that writes them to its pixel's words.
// Every vertex of a patch's evaluation computes the same values from the
// whole patch, so whichever vertex the rasteriser takes them from, the pixel
// gets the same.
#include <string>
#include <vector>
#include "tests/gl/sl/random_module_generator.h"

namespace QorTest {
namespace Generation {

namespace {

// Writes a random module as one text with two readings: the module's own, and, after each
// glslang_mark, what glslang alone takes. choose() runs first and fixes the names, types,
// locations and flags that the stage writers share, so that what one stage writes the next reads
// under the same name and type. The stage writers then add to out in pipeline order, the vertex
// stage first since it starts the text afresh. From the control stage on, each gathers expressions
// that read its inputs and builds its outputs from them, down to the words the fragment stage
// stores.
const unsigned words_per_pixel = 4;

/** A loose value or a block's member. */
struct Value
{
	std::string name;
	/** int, ivec2 or ivec3; float for patch values. */
	unsigned rows = 1;
	bool real = false;
	/** A block's member may be a struct LB or an array of two ints. */
	bool structure = false;
	unsigned elements = 1;
	/** glslang's text always places it; the module only when placed. */
	unsigned location = 0;
	bool placed = false;
	/** The writing stage declares it where it first assigns it. */
	bool local = false;
	/** The reading stage declares it. */
	bool declared = true;
	/** The writer writes flat, which integers take anyway. */
	bool flat = true;
	bool patch = false;
};

// An interface block between two stages. One without members stands for no block: declaring,
// assigning and reading it all yield nothing, so callers need no test of their own.
struct Block
{
	std::string name;
	std::string instance;
	std::vector<Value> members;
	// Where the first member goes; the others follow in order, each taking locations_of() it.
	unsigned location = 0;
	bool writer_named = true;
	bool reader_named = true;
	// Whether the module's reading stage declares the block; glslang's text declares it either
	// way.
	bool declared = true;
};

// The GLSL type without any array size, which member_text() puts after the name. A struct is
// tested for first, as its rows mean nothing.
std::string type_of(const Value& v)
{
	if(v.structure)
		return "LB";
	if(v.real)
		return "float";
	return (v.rows==1 ? std::string("int") : "ivec"+std::to_string(v.rows));
}

// An int, ivec2 or ivec3 takes one location. An LB takes two, one for its int and one for its
// ivec2, and an array takes one for each element.
unsigned locations_of(const Value& v)
{
	return v.elements*(v.structure ? 2 : 1);
}

std::string member_text(const Value& v)
{
	return type_of(v)+" "+v.name+(v.elements>1 ? "["+std::to_string(v.elements)+"]" : std::string());
}

std::string placement(unsigned location)
{
	return "layout(location="+std::to_string(location)+") ";
}

// Makes one module and is then spent: a second write() would add more patch values to those
// already chosen.
class TessellationWriter
{
private:
	Random random;
	// Held by reference, so the caller's options must outlive the writer.
	const RandomModuleOptions& options;
	std::string out;
	unsigned n_patches = 1;
	/** Vertices a patch takes in, and the control stage's vertices out. */
	unsigned patch_in = 1;
	unsigned vertices = 1;
	bool quads = false;
	/** The control stage hands the vertex stage's values on with passthrough. */
	bool passes = false;
	/** Locations from the vertex stage to the evaluation stage. */
	unsigned next_location = 0;
	std::vector<Value> from_vertex;
	Block vs;
	std::vector<Value> per_vertex;
	Block tc;
	// Written by the control stage's first invocation and read by the evaluation stage without a
	// vertex subscript.
	std::vector<Value> patch;
	std::vector<Value> to_fragment;
	Block es;

public:
	TessellationWriter(std::uint32_t seed, const RandomModuleOptions& o):
		random(Random(seed^0x2545F491ull).next()), options(o) { }

	std::string write();

private:
	void choose();
	std::vector<Value> choose_values(const std::string& prefix, unsigned n);
	Block choose_block(const std::string& name, const std::string& instance, bool per_vertex_reader, bool arrayed_writer);
	// Takes the next free location and moves on by the value's size, so values placed in turn
	// never overlap.
	void place(Value& v) { v.location = next_location; next_location += locations_of(v); }
	void line(unsigned indent, const std::string& text) { out += std::string(indent*2, ' ')+text+"\n"; }
	/** A declaration for glslang alone, or the module's with glslang's placed one beside it. */
	void declare(const std::string& module, const std::string& glslang);
	void declare_values(const std::vector<Value>& values, const char* direction, const std::string& arrayed, bool reader);
	void declare_block(const Block&, const char* direction, const std::string& arrayed, bool reader);
	std::string component(const std::vector<std::string>& leaves);
	std::string value_of(const Value&, const std::vector<std::string>& leaves);
	/** Assigns v (in the control stage this invocation's vertex of it). */
	void assign(unsigned indent, const Value&, const std::string& module_name, const std::string& glslang_name,
		const std::vector<std::string>& leaves, bool declares);
	void assign_block(unsigned indent, const Block&, const std::string& vertex, const std::vector<std::string>& leaves);
	/** Ints that read every part of the values and members, at the vertex given. */
	void reads(const std::vector<Value>& values, const Block&, const std::string& vertex, std::vector<std::string>& terms);
	std::vector<std::string> sums(std::vector<std::string> terms, unsigned n);
	void vertex_stage();
	void control_stage();
	void evaluation_stage();
	void fragment_stage();
};

std::string TessellationWriter::write()
{
	choose();
	vertex_stage();
	control_stage();
	evaluation_stage();
	fragment_stage();
	return out;
}

// Settles the whole module before any text is written. All draws come from one sequence, so
// adding, dropping or moving one changes what a seed yields from there on.
void TessellationWriter::choose()
{
	n_patches = 1+random.below(4);
	patch_in = 1+random.below(3);
	vertices = 1+random.below(3);
	quads = random.chance(40);
	// Each invocation hands on its own vertex, which the patch must have.
	passes = vertices<=patch_in && random.chance(60);
	// These, the VS and TC blocks, the per-vertex values and the patch values share one run of
	// locations. With passthrough the vertex stage's values reach the evaluation stage beside the
	// control stage's own, and must not meet them there.
	from_vertex = choose_values("v", 1+random.below(3));
	if(options.interface_blocks && random.chance(60))
		vs = choose_block("VS", "vs", true, false);
	per_vertex = choose_values("t", 1+random.below(2));
	if(options.interface_blocks && random.chance(50))
		tc = choose_block("TC", "tc", true, true);
	for(unsigned i=0, n=1+random.below(3); i<n; ++i)
	{
		Value v;
		v.name = "pt"+std::to_string(i);
		unsigned type = random.below(3);
		v.rows = (type==1 ? 2 : 1);
		// A patch value is an int, an ivec2 or a float, each as likely as the others.
		v.real = (type==2);
		v.patch = true;
		v.local = random.chance(40);
		v.declared = random.chance(50);
		place(v);
		patch.push_back(v);
	}
	// The evaluation stage's outputs meet only the fragment stage's inputs, so their locations
	// start again at zero.
	next_location = 0;
	to_fragment = choose_values("e", 1+random.below(3));
	if(options.interface_blocks && random.chance(50))
		es = choose_block("ES", "es", false, false);
}

std::vector<Value> TessellationWriter::choose_values(const std::string& prefix, unsigned n)
{
	std::vector<Value> values;
	for(unsigned i=0; i<n; ++i)
	{
		Value v;
		v.name = prefix+std::to_string(i);
		v.rows = 1+random.below(3);
		v.local = random.chance(35);
		// A local value has no declaration ahead of main to carry a layout, so it is never placed;
		// place() still gives it a location for glslang's text.
		v.placed = !v.local && random.chance(40);
		v.declared = random.chance(50);
		v.flat = random.chance(60);
		place(v);
		values.push_back(v);
	}
	return values;
}

// Draws one to three members and moves next_location past them. From location 5, an ivec2, an LB
// and an int[2] take 1, 2 and 2 locations, and whatever comes next starts at 10.
Block TessellationWriter::choose_block(const std::string& name, const std::string& instance, bool per_vertex_reader, bool arrayed_writer)
{
	Block b;
	b.name = name;
	b.instance = instance;
	b.location = next_location;
	for(unsigned i=0, n=1+random.below(3); i<n; ++i)
	{
		Value m;
		m.rows = 1+random.below(3);
		if(options.block_forms)
		{
			unsigned form = random.below(10);
			if(form<2)
			{
				// Clears the rows drawn above, which a struct has no use for.
				m = Value();
				m.structure = true;
			}
			else if(form<4 && m.rows==1)
				m.elements = 2;
		}
		// Members are a, b and c, which cannot clash while an instance name stands before them.
		m.name = std::string(1, static_cast<char>('a'+i));
		next_location += locations_of(m);
		b.members.push_back(m);
	}
	b.declared = random.chance(60);
	if(options.block_forms)
	{
		// An arrayed block and a per-vertex input need an instance name.
		choose_instance_names(random, arrayed_writer, per_vertex_reader, b.writer_named, b.reader_named, b.declared);
		// Unnamed members sit beside the other stages' values: named after the block.
		if(!b.writer_named || !b.reader_named)
			for(Value& m: b.members)
				m.name.insert(0, 1, static_cast<char>(name[0]-'A'+'a'));
	}
	return b;
}

// An empty module text leaves the line to glslang alone. Otherwise both share the line, the
// module's text before the mark and glslang's after it.
void TessellationWriter::declare(const std::string& module, const std::string& glslang)
{
	if(module.empty())
		out += std::string(glslang_mark)+glslang+"\n";
	else
		out += module+" "+glslang_mark+glslang+"\n";
}

// Declares each value in one of three ways: for glslang alone when the module leaves it out or
// declares it in main, as one placed line for both, or as a line for each. An unplaced flat ivec2
// v1 at location 2 gives "flat out ivec2 v1;" and, past the mark, the same with layout(location=2)
// before it.
void TessellationWriter::declare_values(const std::vector<Value>& values, const char* direction, const std::string& arrayed, bool reader)
{
	for(const Value& v: values)
	{
		// The arrayed text is "[]" on the control stage's inputs and outputs and the evaluation
		// stage's inputs, and empty where a stage handles a single vertex.
		std::string head = (v.patch ? "patch " : "")+std::string(direction)+" "+type_of(v)+" "+v.name+arrayed+";";
		std::string text = (v.patch ? "" : "flat ")+head;
		std::string placed = placement(v.location)+text;
		if(reader ? !v.declared : v.local)
			declare(std::string(), placed);
		else if(v.placed)
			out += placed+"\n";
		else
			declare(v.flat || reader ? text : head, placed);
	}
}

// The writing stage always declares its block in the module's text; only the reading stage may
// leave that to glslang. The layout stands before the block and places its first member.
void TessellationWriter::declare_block(const Block& b, const char* direction, const std::string& arrayed, bool reader)
{
	if(b.members.empty())
		return;
	std::string body = std::string(direction)+" "+b.name+" {";
	for(const Value& m: b.members)
		body += " flat "+member_text(m)+";";
	body += " }";
	if(reader ? b.reader_named : b.writer_named)
		body += " "+b.instance+arrayed;
	body += ";";
	std::string placed = placement(b.location)+body;
	declare(reader && !b.declared ? std::string() : body, placed);
}

// A random int expression over the leaves: a scaled leaf plus another, two leaves xored, a
// constant below 16 or a leaf alone. The xor has brackets because it binds more loosely than the
// operators that may be put around it.
std::string TessellationWriter::component(const std::vector<std::string>& leaves)
{
	std::string leaf = leaves[random.below(leaves.size())];
	switch(random.below(4))
	{
	case 0: return leaf+" * "+std::to_string(2+random.below(6))+" + "+leaves[random.below(leaves.size())];
	case 1: return "("+leaf+" ^ "+leaves[random.below(leaves.size())]+")";
	case 2: return std::to_string(random.below(16));
	default: return leaf;
	}
}

// A constructor call with a fresh expression for each component, such as ivec2(ia[3], 7).
std::string TessellationWriter::value_of(const Value& v, const std::vector<std::string>& leaves)
{
	auto c = [&](){ return component(leaves); };
	if(v.structure)
		return "LB("+c()+", ivec2("+c()+", "+c()+"))";
	// Masked to 0 to 7, which a float holds exactly, so that the int() in reads() gets the same
	// number back.
	if(v.real)
		return "float(("+c()+") & 7)";
	if(v.rows==1)
		return c();
	std::string text = type_of(v)+"(";
	for(unsigned r=0; r<v.rows; ++r)
		text += (r ? ", " : "")+c();
	return text+")";
}

void TessellationWriter::assign(unsigned indent, const Value& v, const std::string& module_name, const std::string& glslang_name,
	const std::vector<std::string>& leaves, bool declares)
{
	// Takes the value as finished text, so both readings assign the same one; building it once for
	// each would draw two different expressions. Where the names agree, one statement serves both.
	auto twice = [&](const std::string& module, const std::string& glslang, const std::string& value){
		std::string text = module+" = "+value+";";
		line(indent, module==glslang ? text : text+" "+glslang_mark+glslang+" = "+value+";");
	};
	// An array is assigned element by element. Only block members are arrays, and those never
	// declare themselves here.
	if(v.elements>1)
	{
		for(unsigned e=0; e<v.elements; ++e)
		{
			std::string at = "["+std::to_string(e)+"]";
			twice(module_name+at, glslang_name+at, component(leaves));
		}
		return;
	}
	// What the module's text puts before the name of a local value, making its first assignment
	// the declaration too. glslang's text has the value declared already and only assigns it.
	std::string head = (declares ? std::string(v.flat && !v.patch ? "flat " : "")+(v.patch ? "patch " : "")+"out "+type_of(v)+" " : std::string());
	twice(head+module_name, glslang_name, value_of(v, leaves));
	// A part again, through the name the declaring scope keeps.
	if((v.rows>1 || v.structure) && random.chance(30))
	{
		// Either the first component of an LB's ivec2, or a vector's second component in one of
		// its two spellings.
		std::string part = (v.structure ? ".y.x" : random.chance(50) ? ".y" : "[1]");
		twice(module_name+part, glslang_name+part, component(leaves));
	}
}

// An unnamed block's members are reached by their bare names, so vertex counts only for a named
// one.
void TessellationWriter::assign_block(unsigned indent, const Block& b, const std::string& vertex, const std::vector<std::string>& leaves)
{
	std::string access = (b.writer_named ? b.instance+vertex+"." : std::string());
	for(const Value& m: b.members)
		assign(indent, m, access+m.name, access+m.name, leaves, false);
}

// Adds one int term for each component, so a caller that uses all the terms reads everything
// passed in. An ivec3 v0 at "[1]" may give v0[1].x, v0[1][1] and v0[1].z, and an LB gives its int
// and both parts of its ivec2.
void TessellationWriter::reads(const std::vector<Value>& values, const Block& b, const std::string& vertex, std::vector<std::string>& terms)
{
	auto parts = [&](const Value& v, const std::string& name){
		if(v.structure)
			for(const char* part: { ".x", ".y.x", ".y[1]" })
				terms.push_back(name+part);
		else if(v.real)
			terms.push_back("int("+name+")");
		else if(v.rows==1)
			terms.push_back(name);
		else
			for(unsigned r=0; r<v.rows; ++r)
				terms.push_back(name+(random.chance(50) ? "."+std::string(1, "xyz"[r]) : "["+std::to_string(r)+"]"));
	};
	for(const Value& v: values)
		parts(v, v.name+vertex);
	std::string access = (b.reader_named ? b.instance+vertex+"." : std::string());
	for(const Value& m: b.members)
		for(unsigned e=0; e<m.elements; ++e)
			parts(m, access+m.name+(m.elements>1 ? "["+std::to_string(e)+"]" : std::string()));
}

/** The terms in n sums or fewer, each term maybe scaled. */
std::vector<std::string> TessellationWriter::sums(std::vector<std::string> terms, unsigned n)
{
	// Shuffles the terms. They are the function's own copy, so the caller's order stays as it was.
	for(unsigned i=terms.size(); i>1; --i)
		std::swap(terms[i-1], terms[random.below(i)]);
	std::vector<std::string> result(n);
	for(const std::string& t: terms)
	{
		// Each term goes to a sum picked at random, so some sums may stay empty, and callers must
		// allow for that. The first term of a sum takes no sign, and a scale applies to its own
		// term alone.
		std::string& sum = result[random.below(n)];
		sum += (sum.empty() ? "" : random.chance(70) ? " + " : " - ")+t;
		if(random.chance(60))
			sum += " * "+std::to_string(2+random.below(7));
	}
	return result;
}

// Starts the text: the draw line with its vertex count and patch size, what all stages share, then
// the vertex stage. Three patches of two vertices give "patches 6 2".
void TessellationWriter::vertex_stage()
{
	out = "// draw: patches "+std::to_string(n_patches*patch_in)+" "+std::to_string(patch_in)+"\n"
		"layout(std430, binding=0) buffer Data { int ia[8]; float fa[4]; uint ua[4]; int r[32]; int st[32]; };\n"
		"vec4 pixel(int i) { return vec4((float(i)+0.5)/"+std::to_string(random_module_width/2)+".0-1.0, 0.0, 0.5, 1.0); }\n"
		"struct LB { int x; ivec2 y; };\n"
		"#pragma QOR stage(vertex)\n";
	declare_values(from_vertex, "out", std::string(), false);
	declare_block(vs, "out", std::string(), false);
	line(0, "void main()");
	line(0, "{");
	// The division gives every vertex of a patch the same position, at the pixel numbered as the
	// patch is. With three vertices to a patch, vertices 3, 4 and 5 all go to pixel 1.
	line(1, "gl_Position = pixel(gl_VertexID / "+std::to_string(patch_in)+");");
	std::vector<std::string> leaves = { "gl_VertexID" };
	for(unsigned i=0; i<3; ++i)
		leaves.push_back("ia["+std::to_string(random.below(8))+"]");
	for(const Value& v: from_vertex)
		assign(1, v, v.name, v.name, leaves, v.local);
	assign_block(1, vs, std::string(), leaves);
	line(0, "}");
}

// Writes the stage that reads the vertex values by patch vertex and makes the per-vertex and patch
// values. With passthrough it also writes out for glslang, copy by copy, what that one statement
// does.
void TessellationWriter::control_stage()
{
	out += "#pragma QOR stage(tess_control)\n"
		"layout(vertices="+std::to_string(vertices)+") out;\n";
	declare_values(from_vertex, "in", "[]", true);
	declare_block(vs, "in", "[]", true);
	/* What passthrough hands on, under names of glslang's own at the same
	locations, which the evaluation stage reads by the vertex stage's names. */
	std::string copies = "gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;";
	if(passes)
	{
		for(const Value& v: from_vertex)
		{
			// The trailing o keeps glslang's output apart from the input of the same name in this
			// stage; the location ties it to the evaluation stage's input.
			out += std::string(glslang_mark)+placement(v.location)+"flat out "+type_of(v)+" "+v.name+"o[];\n";
			copies += " "+v.name+"o[gl_InvocationID] = "+v.name+"[gl_InvocationID];";
		}
		if(!vs.members.empty())
		{
			std::string body = placement(vs.location)+"out VS {";
			for(const Value& m: vs.members)
			{
				body += " flat "+member_text(m)+";";
				copies += " vso[gl_InvocationID]."+m.name+" = vs[gl_InvocationID]."+m.name+";";
			}
			out += std::string(glslang_mark)+body+" } vso[];\n";
		}
	}
	// A local patch value is declared for glslang alone here, since the module declares it at its
	// assignment below.
	for(const Value& v: patch)
	{
		std::string text = "patch out "+type_of(v)+" "+v.name+";";
		declare(v.local ? std::string() : text, placement(v.location)+text);
	}
	declare_values(per_vertex, "out", "[]", false);
	declare_block(tc, "out", "[]", false);
	line(0, "void main()");
	line(0, "{");
	if(passes)
		line(1, "passthrough; "+std::string(glslang_mark)+copies);
	else
		line(1, copies);
	// Inputs of this invocation's vertex only where the patch has one for each.
	std::vector<std::string> own = { "gl_InvocationID", "gl_PrimitiveID", "ia["+std::to_string(random.below(8))+"]" };
	// What patch values are made from. gl_InvocationID is left out, as these belong to the patch
	// and not to one of its vertices.
	std::vector<std::string> shared = { "gl_PrimitiveID", "ia["+std::to_string(random.below(8))+"]" };
	for(unsigned k=0; k<patch_in; ++k)
	{
		reads(from_vertex, vs, "["+std::to_string(k)+"]", shared);
		reads(from_vertex, vs, "["+std::to_string(k)+"]", own);
	}
	if(vertices<=patch_in)
		reads(from_vertex, vs, "[gl_InvocationID]", own);
	// A local value has no subscript in the module's text, where it is declared as this
	// invocation's own; glslang's text indexes the array it declared above.
	for(const Value& v: per_vertex)
		assign(1, v, v.local ? v.name : v.name+"[gl_InvocationID]", v.name+"[gl_InvocationID]", own, v.local);
	assign_block(1, tc, "[gl_InvocationID]", own);
	// Patch values and levels from one invocation.
	line(1, "if(gl_InvocationID == 0)");
	line(1, "{");
	for(const Value& v: patch)
		assign(2, v, v.name, v.name, shared, v.local);
	// Quads have four outer levels and two inner ones, triangles three and one. At 1.0 no edge is
	// divided.
	for(unsigned i=0; i<(quads ? 4 : 3); ++i)
		line(2, "gl_TessLevelOuter["+std::to_string(i)+"] = 1.0;");
	for(unsigned i=0; i<(quads ? 2 : 1); ++i)
		line(2, "gl_TessLevelInner["+std::to_string(i)+"] = 1.0;");
	line(1, "}");
	line(0, "}");
}

// Writes the stage that reads every vertex of the patch and folds it all into the fragment stage's
// inputs.
void TessellationWriter::evaluation_stage()
{
	out += "#pragma QOR stage(tess_eval)\n"+std::string(quads ? "layout(quads) in;\n" : "layout(triangles) in;\n");
	if(passes)
	{
		// Passed values are declared for glslang alone; the module's text reads them by the vertex
		// stage's names with no declaration here.
		for(const Value& v: from_vertex)
			out += std::string(glslang_mark)+placement(v.location)+"flat in "+type_of(v)+" "+v.name+"[];\n";
		// A copy, as vs itself describes how the control stage reads the block. This stage reads
		// it as an array too, so it needs the instance name, and whether the module declares it is
		// drawn anew.
		Block handed = vs;
		handed.reader_named = true;
		handed.declared = random.chance(40);
		declare_block(handed, "in", "[]", true);
	}
	declare_values(per_vertex, "in", "[]", true);
	declare_block(tc, "in", "[]", true);
	for(const Value& v: patch)
	{
		std::string text = "patch in "+type_of(v)+" "+v.name+";";
		declare(v.declared ? text : std::string(), placement(v.location)+text);
	}
	declare_values(to_fragment, "out", std::string(), false);
	declare_block(es, "out", std::string(), false);
	line(0, "void main()");
	line(0, "{");
	line(1, "vec4 c = gl_in[0].gl_Position;");
	// Both shapes run from -1 to 1 in height around the patch's pixel and are 0.1 wide at
	// mid-height, where the pixel's centre lies.
	line(1, quads ? "gl_Position = c + vec4((gl_TessCoord.x - 0.5) * 0.1, gl_TessCoord.y * 2.0 - 1.0, 0.0, 0.0);"
		: "gl_Position = c + vec4((gl_TessCoord.x - gl_TessCoord.y) * 0.1, gl_TessCoord.z * 2.0 - 1.0, 0.0, 0.0);");
	// Terms must stay the same over the whole patch. One that used gl_TessCoord would differ
	// between vertices, and the pixel's words would then depend on which vertex a flat value came
	// from.
	std::vector<std::string> terms = { "gl_PrimitiveID" };
	// Runs over the control stage's output vertices, which are the patch this stage receives, and
	// not over patch_in.
	for(unsigned i=0; i<vertices; ++i)
	{
		std::string at = "["+std::to_string(i)+"]";
		reads(per_vertex, tc, at, terms);
		if(passes)
		{
			Block handed = vs;
			handed.reader_named = true;
			reads(from_vertex, handed, at, terms);
		}
	}
	reads(patch, Block(), std::string(), terms);
	// Each output's components sum some of what the stage reads; everything read goes somewhere.
	unsigned n_components = 0;
	for(const Value& v: to_fragment)
		n_components += v.rows;
	std::vector<std::string> parts = sums(terms, n_components);
	// Runs on across all the outputs: an ivec2 followed by an int takes parts 0 and 1, then 2. A
	// part that got no terms falls back to gl_PrimitiveID, so each component has a value.
	unsigned at = 0;
	for(const Value& v: to_fragment)
	{
		std::string value;
		for(unsigned r=0; r<v.rows; ++r, ++at)
			value += (r ? ", " : "")+(parts[at].empty() ? std::string("gl_PrimitiveID") : parts[at]);
		if(v.rows>1)
			value = type_of(v)+"("+value+")";
		std::string head = (v.local ? std::string(v.flat ? "flat " : "")+"out "+type_of(v)+" " : std::string());
		line(1, head+v.name+" = "+value+";"+(v.local ? " "+std::string(glslang_mark)+v.name+" = "+value+";" : std::string()));
	}
	// The block's members draw on the same terms again, so they too are equal at every vertex.
	assign_block(1, es, std::string(), terms);
	line(0, "}");
}

// Writes the stage that reads every input component and stores their sums in the buffer.
void TessellationWriter::fragment_stage()
{
	out += "#pragma QOR stage(fragment)\n";
	declare_values(to_fragment, "in", std::string(), true);
	declare_block(es, "in", std::string(), true);
	line(0, "void main()");
	line(0, "{");
	// The first of the pixel's words: pixel 2 starts at st[8]. At most four patches of four words
	// each use 16 of the 32 in st.
	line(1, "int p = int(gl_FragCoord.x) * "+std::to_string(words_per_pixel)+";");
	std::vector<std::string> terms;
	reads(to_fragment, es, std::string(), terms);
	std::vector<std::string> words = sums(terms, words_per_pixel);
	// A word whose sum got no terms is not stored, and keeps what the buffer held.
	for(unsigned w=0; w<words_per_pixel; ++w)
		if(!words[w].empty())
			line(1, "st[p"+(w ? " + "+std::to_string(w) : std::string())+"] = "+words[w]+";");
	line(0, "}");
}

}

std::string make_tessellation_module(std::uint32_t seed, const RandomModuleOptions& options)
{
	return TessellationWriter(seed, options).write();
}

} // namespace Generation
} // namespace QorTest
