// The interface shapes of the random modules: ivec, uvec and matrix values
// and blocks that one stage hands the next, placed or not, which the reading
// stage may read without declaring them, and may read only in part.
#include <algorithm>
#include "tests/gl/sl/random_module_generator.h"

namespace QorTest {
namespace Generation {

namespace {

/** Drivers take 32 locations of a stage's inputs or outputs; a few stay
free, as the allocator may leave gaps of its own. */
const unsigned last_location = 28;

const char components[] = "xyzw";

unsigned n_parts(const Linked& v)
{
	return v.columns*v.rows;
}

unsigned n_locations(const Linked& v)
{
	return v.elements*(v.structure ? 2 : v.columns);
}

unsigned block_locations(const Interface& face)
{
	unsigned n = 0;
	for(const Linked& m: face.members)
		n += n_locations(m);
	return n*(face.array ? face.array : 1);
}

/** Members of a block whose instance a side leaves unnamed are named after
the block, apart from those of the other block a stage sees. */
void name_members_after_block(Interface& face)
{
	for(Linked& m: face.members)
		if(m.name.size()==1)
			m.name.insert(0, 1, static_cast<char>(face.block[0]-'A'+'a'));
}

std::string linked_type(const Linked& v)
{
	if(v.structure)
		return "LB";
	std::string rows = std::to_string(v.rows);
	if(v.columns>1)
		return "mat"+std::to_string(v.columns)+(v.columns==v.rows ? std::string() : "x"+rows);
	if(v.base=='f')
		return (v.rows==1 ? "float" : "vec"+rows);
	if(v.rows==1)
		return (v.base=='u' ? "uint" : "int");
	return (v.base=='u' ? "uvec" : "ivec")+rows;
}

std::string member_text(const Linked& v)
{
	return std::string(v.flat ? "flat " : "")+linked_type(v)+" "+v.name+(v.elements>1 ? "["+std::to_string(v.elements)+"]" : "");
}

std::string qualified(const Linked& v, const char* direction)
{
	return std::string(v.flat ? "flat " : "")+direction+" "+linked_type(v)+" "+v.name;
}

std::string variable_declaration(const Linked& v, const char* direction, bool with_location, bool arrayed)
{
	std::string layout = (with_location ? "layout(location="+std::to_string(v.location)+") " : std::string());
	return layout+qualified(v, direction)+(arrayed ? "[]" : "")+";";
}

}

void Generator::choose_interfaces()
{
	if(!options.interface_vectors && !options.interface_matrices && !options.interface_blocks)
		return;
	LinkedDraws draws(*this);
	/* As the language's own modules do, in some modules each writing stage
	declares each value where it first assigns it ("out vec2 pos = ...;" in
	a function) and the next stage reads it undeclared; in some others the
	reading stages declare none of them either.  A type named outside the
	functions of a stage before, or anywhere in the reading stage, may bring
	in its kind (vectors, matrices) where the input's own type is never
	named, so such modules hand on all their values that way, and only
	scalars in a block. */
	unsigned mode = random.below(10);
	bool local = (mode<5);
	bool names_none = (mode<7);
	// After vk and vj.
	choose_interface(from_vertex, 2, 4, "lv", "VS", local, names_none);
	// Eight vertices of these and of the outputs stay within what a geometry stage may emit.
	if(kind==GEOMETRY)
		choose_interface(to_fragment, outputs.size(), 3, "lg", "GS", local, names_none);
	if(kind==GEOMETRY && options.block_forms)
		choose_handed_block();
}

void Generator::choose_interface(Interface& face, unsigned location, unsigned max_columns, const std::string& prefix,
	const std::string& block, bool local, bool names_none)
{
	auto vector = [&](){
		Linked v;
		v.base = (random.chance(50) ? 'i' : 'u');
		v.rows = 2+random.below(3);
		return v;
	};
	auto matrix = [&](unsigned most){
		Linked v;
		v.base = 'f';
		v.columns = 2+random.below(most-1);
		v.rows = (random.chance(60) ? v.columns : 2+random.below(3));
		v.flat = random.chance(30);
		return v;
	};
	// A gap now and then, which the allocator must not fill with what is placed.
	auto place = [&](unsigned columns, unsigned& at){
		unsigned gap = (random.chance(25) ? 1 : 0);
		if(location+gap+columns>last_location)
			return false;
		at = location+gap;
		location = at+columns;
		return true;
	};
	std::vector<Linked> values;
	if(options.interface_vectors && random.chance(65))
		for(unsigned i=0, n=1+random.below(3); i<n; ++i)
			values.push_back(vector());
	if(options.interface_matrices && random.chance(60))
		for(unsigned i=0, n=1+random.below(2); i<n; ++i)
			values.push_back(matrix(max_columns));
	for(unsigned i=values.size(); i>1; --i)
		std::swap(values[i-1], values[random.below(i)]);
	for(Linked& v: values)
	{
		v.name = prefix+std::to_string(face.values.size());
		v.placed = !local && random.chance(50);
		v.declared = !names_none && random.chance(65);
		v.declared_at_assignment = local || (!v.placed && random.chance(30));
		v.partial = options.partly_read_interfaces && random.chance(50);
		if(!place(v.columns, v.location))
			break;
		face.values.push_back(v);
	}
	if(!options.interface_blocks || !random.chance(55))
		return;
	std::vector<Linked> members;
	unsigned columns = 0;
	for(unsigned i=0, n=2+random.below(3); i<n; ++i)
	{
		Linked m;
		switch(random.below(local ? 3 : 6))
		{
		case 0: break;
		case 1: m.base = 'u'; break;
		case 2: m.base = 'f'; m.flat = random.chance(30); break;
		case 3: case 4: m = vector(); break;
		default: m = matrix(3); break;
		}
		// Not where the vertex stage declares its values where assigned: LB names a vector type.
		if(options.block_forms && !local)
		{
			unsigned form = formed.below(10);
			if(form<2)
			{
				m = Linked();
				m.structure = true;
			}
			else if(form<4 && m.columns==1)
				m.elements = 2;
		}
		m.name = std::string(1, static_cast<char>('a'+i));
		m.partial = options.partly_read_interfaces && random.chance(50);
		columns += n_locations(m);
		members.push_back(m);
	}
	if(!place(columns, face.block_location))
		return;
	face.block = block;
	face.instance = (block=="VS" ? "vs" : "gs");
	face.members = members;
	face.block_declared = !names_none && random.chance(75);
	if(options.block_forms)
		choose_block_form(face, block=="VS" && kind==GEOMETRY);
	if(options.block_arrays)
		choose_block_array(face, block=="VS" && kind==GEOMETRY);
}

void Generator::choose_block_array(Interface& face, bool per_vertex)
{
	if(per_vertex || !face.writer_named || !face.reader_named || !arrayed.chance(35))
		return;
	/* Floats without flat: Mesa 22.3 reads zeros from flat integer members
	of an array of blocks on its SPIR-V road, from glslang's module and ours
	alike.  The fragment stage draws points, so what it reads is what the
	one vertex wrote. */
	std::vector<Linked> members;
	for(unsigned i=0, n=1+arrayed.below(3); i<n; ++i)
	{
		Linked m;
		m.base = 'f';
		m.flat = false;
		m.rows = 1+arrayed.below(4);
		m.name = std::string(1, static_cast<char>('a'+i));
		m.partial = options.partly_read_interfaces && arrayed.chance(50);
		members.push_back(m);
	}
	if(face.block_location+2*members.size()>last_location)
		return;
	face.members = members;
	face.array = 2;
}

void Generator::choose_block_form(Interface& face, bool per_vertex)
{
	// A per-vertex input is an array, which needs an instance name.
	choose_instance_names(formed, false, per_vertex, face.writer_named, face.reader_named, face.block_declared);
	/* No array of blocks (out VS { ... } vs[2]): Mesa 22.3 reads zeros from
	one on its SPIR-V road, from glslang's module and ours alike, so the
	source road cannot judge it. */
	if(!face.writer_named || !face.reader_named)
		name_members_after_block(face);
}

/** The fragment stage reads the block that the geometry stage hands on
after its own outputs, mostly undeclared. */
void Generator::choose_handed_block()
{
	if(from_vertex.block.empty() || !formed.chance(50))
		return;
	unsigned at = outputs.size();
	for(const Linked& v: to_fragment.values)
		at = std::max(at, v.location+v.columns);
	if(!to_fragment.block.empty())
		at = std::max(at, to_fragment.block_location+block_locations(to_fragment));
	if(at+block_locations(from_vertex)>last_location)
		return;
	bool declared = formed.chance(35);
	bool named = !declared || !formed.chance(30);
	if(!named)
		name_members_after_block(from_vertex);
	handed = from_vertex;
	handed.values.clear();
	handed.block_location = at;
	handed.block_declared = declared;
	handed.reader_named = named;
}

/** The geometry stage's output of what passthrough hands on, for glslang. */
std::string Generator::handed_output() const
{
	if(handed.members.empty())
		return std::string();
	std::string text = std::string(glslang_mark)+"layout(location="+std::to_string(handed.block_location)+") out VS {";
	for(const Linked& m: handed.members)
		text += " "+member_text(m)+";";
	return text+" } vso;\n";
}

void Generator::hand_on()
{
	std::string k = std::to_string(formed.below(n_inputs));
	std::string copies = "gl_Position = gl_in["+k+"].gl_Position;";
	for(const Linked& m: handed.members)
		copies += " vso."+m.name+" = vs["+k+"]."+m.name+";";
	line("passthrough["+k+"]; "+glslang_mark+copies);
}

/** Each with its location in glslang's text; the module places some. */
std::string Generator::interface_declarations(const Interface& face, bool reader, bool arrayed) const
{
	const char* direction = (reader ? "in" : "out");
	std::string text;
	for(const Linked& v: face.values)
	{
		std::string placed = variable_declaration(v, direction, true, arrayed);
		if(reader ? !v.declared : v.declared_at_assignment)
			text += std::string(glslang_mark)+placed+"\n";
		else if(v.placed)
			text += placed+"\n";
		else
			text += variable_declaration(v, direction, false, arrayed)+" "+glslang_mark+placed+"\n";
	}
	if(face.block.empty())
		return text;
	std::string body = std::string(direction)+" "+face.block+" {";
	for(const Linked& m: face.members)
		body += " "+member_text(m)+";";
	body += " }";
	if(reader ? face.reader_named : face.writer_named)
		body += " "+face.instance+(arrayed ? "[]" : face.array ? "["+std::to_string(face.array)+"]" : "");
	body += ";";
	std::string placed = "layout(location="+std::to_string(face.block_location)+") "+body;
	if(reader && !face.block_declared)
		return text+glslang_mark+placed+"\n";
	return text+body+" "+glslang_mark+placed+"\n";
}

std::vector<std::string> Generator::linked_assignments(const Interface& face, bool vertex)
{
	std::vector<std::string> lines;
	if(face.values.empty() && face.members.empty())
		return lines;
	LinkedDraws draws(*this);
	for(const Linked& v: face.values)
		assign_linked_value(v.name, v, vertex, lines);
	// A member of a block without instance name is named alone.
	for(unsigned e=0; e<std::max(1u, face.array); ++e)
	{
		std::string element = (face.array ? "["+std::to_string(e)+"]" : std::string());
		std::string access = (face.writer_named ? face.instance+element+"." : std::string());
		for(const Linked& m: face.members)
			assign_member(access+m.name, m, vertex, lines);
	}
	return lines;
}

void Generator::assign_member(const std::string& name, const Linked& m, bool vertex, std::vector<std::string>& lines)
{
	if(m.elements>1)
	{
		Linked element = m;
		element.elements = 1;
		for(unsigned e=0; e<m.elements; ++e)
			assign_member(name+"["+std::to_string(e)+"]", element, vertex, lines);
		return;
	}
	if(!m.structure)
	{
		assign_linked_value(name, m, vertex, lines);
		return;
	}
	auto c = [&](){ return linked_component('i', vertex); };
	if(random.chance(40))
	{
		lines.push_back(name+".x = "+c()+";");
		lines.push_back(name+".y = ivec2("+c()+", "+c()+");");
		return;
	}
	lines.push_back(name+" = LB("+c()+", ivec2("+c()+", "+c()+"));");
	if(random.chance(30))
		lines.push_back(name+(random.chance(50) ? ".y.y = " : ".y[0] = ")+c()+";");
}

std::string Generator::vertex_assignments()
{
	std::string text;
	for(const std::string& l: linked_assignments(from_vertex, true))
		text += "  "+l+"\n";
	return text;
}

void Generator::assign_linked()
{
	for(const std::string& l: linked_assignments(to_fragment, false))
		line(l);
}

/** An int, uint or small integer float: from gl_VertexID and the buffer in
the vertex stage; in the geometry stage from what the generated code may
read, without effects, and nv. */
std::string Generator::linked_component(char base, bool vertex)
{
	std::string value;
	// The fragment stage's copies of the buffer are its own.
	bool copies = (kind==FRAGMENT);
	std::string slot = (copies && vertex ? "ib[" : "ia[")+std::to_string(random.below(8))+"]";
	std::string factor = std::to_string(2+random.below(6));
	if(vertex)
		switch(random.below(5))
		{
		case 0: value = "gl_VertexID * "+factor+" + "+slot; break;
		case 1: value = slot; break;
		case 2: value = "("+slot+" ^ gl_VertexID)"; break;
		case 3: value = "gl_VertexID"; break;
		default: value = std::to_string(random.below(16)); break;
		}
	else
		switch(random.below(3))
		{
		case 0: value = "nv * "+factor+" + "+int_leaf(); break;
		case 1: value = int_leaf(); break;
		default: value = "("+int_leaf()+" ^ nv)"; break;
		}
	if(base=='i')
		return value;
	if(base=='u')
	{
		if(vertex && random.chance(30))
			return (copies ? "ub[" : "ua[")+std::to_string(random.below(4))+"] + uint(gl_VertexID)";
		return "uint("+value+")";
	}
	// Products of a few of these stay exact.
	return "float((("+value+") & 7) - 3)";
}

std::string Generator::linked_value(const Linked& v, bool vertex)
{
	if(n_parts(v)==1)
		return linked_component(v.base, vertex);
	std::string type = linked_type(v);
	/* A vector of one value, or a matrix of it on its diagonal; not a mat4x2,
	whose element [3][0] Mesa's GLSL front end fills too when it is constant. */
	if(random.chance(15) && !(v.columns==4 && v.rows==2))
		return type+"("+linked_component(v.base, vertex)+")";
	std::string text = type+"(";
	for(unsigned i=0; i<n_parts(v); ++i)
		text += (i ? ", " : "")+linked_component(v.base, vertex);
	return text+")";
}

/** Whole, by columns or components, or declared there, and now and then a
part assigned again. */
void Generator::assign_linked_value(const std::string& name, const Linked& v, bool vertex, std::vector<std::string>& lines)
{
	unsigned n = n_parts(v);
	// The first assignment in the text declares it, in the geometry stage in a helper or in main.
	if(v.declared_at_assignment && linked_declared.insert(name).second)
	{
		std::string value = linked_value(v, vertex);
		lines.push_back(qualified(v, "out")+" = "+value+"; "+std::string(glslang_mark)+name+" = "+value+";");
	}
	else if(n>1 && random.chance(30))
	{
		std::string column = (v.base=='f' ? "vec" : v.base=='u' ? "uvec" : "ivec")+std::to_string(v.rows);
		if(v.columns>1)
			for(unsigned c=0; c<v.columns; ++c)
			{
				std::string text = name+"["+std::to_string(c)+"] = "+column+"(";
				for(unsigned r=0; r<v.rows; ++r)
					text += (r ? ", " : "")+linked_component(v.base, vertex);
				lines.push_back(text+");");
			}
		else
			for(unsigned r=0; r<v.rows; ++r)
				lines.push_back(name+"."+components[r]+" = "+linked_component(v.base, vertex)+";");
		return;
	}
	else
		lines.push_back(name+" = "+linked_value(v, vertex)+";");
	if(n>1 && random.chance(30))
	{
		unsigned part = random.below(n);
		std::string target = name;
		if(v.columns>1)
			target += "["+std::to_string(part/v.rows)+"]";
		target += (random.chance(50) ? "."+std::string(1, components[part%v.rows]) : "["+std::to_string(part%v.rows)+"]");
		lines.push_back(target+" = "+linked_component(v.base, vertex)+";");
	}
}

std::vector<std::string> Generator::interface_reads(const Interface& face, unsigned inputs, bool to_pixel)
{
	std::vector<std::string> statements;
	if(face.values.empty() && face.members.empty())
		return statements;
	LinkedDraws draws(*this);
	auto vertex = [&](){ return inputs ? "["+std::to_string(random.below(inputs))+"]" : std::string(); };
	std::vector<std::string> terms;
	std::string block_element;
	auto access = [&](){ return face.reader_named ? face.instance+vertex()+block_element+"." : std::string(); };
	auto read = [&](const Linked& v, bool member, const std::string& element){
		auto name = [&](){ return member ? access()+v.name+element : v.name+vertex(); };
		if(v.structure)
		{
			static const char* const parts[] = { ".x", ".y.x", ".y[1]" };
			for(const char* part: parts)
				if(!v.partial || random.chance(50))
					terms.push_back(name()+part);
			return;
		}
		unsigned n = n_parts(v);
		for(unsigned p=0; p<n; ++p)
			if(!v.partial || random.chance(n==1 ? 50 : 35))
				terms.push_back(part_read(name(), v, p));
		// Whole, which the optimiser may narrow to the part read.
		if(n>1 && !v.partial && random.chance(30))
			terms.push_back(whole_read(name(), v));
	};
	for(const Linked& v: face.values)
		read(v, false, std::string());
	for(unsigned b=0; b<std::max(1u, face.array); ++b)
	{
		block_element = (face.array ? "["+std::to_string(b)+"]" : std::string());
		for(const Linked& m: face.members)
		{
			Linked element = m;
			element.elements = 1;
			for(unsigned e=0; e<m.elements; ++e)
				read(element, true, m.elements>1 ? "["+std::to_string(e)+"]" : std::string());
		}
	}
	for(unsigned i=terms.size(); i>1; --i)
		std::swap(terms[i-1], terms[random.below(i)]);
	for(unsigned i=0; i<terms.size(); )
	{
		unsigned w = random.below(to_pixel ? 4 : 8);
		std::string target = (to_pixel ? "st[p"+(w ? " + "+std::to_string(w) : std::string())+"]" : "ia["+std::to_string(w)+"]");
		std::string text = target+" += ";
		for(unsigned n=1+random.below(4), j=0; j<n && i<terms.size(); ++j, ++i)
		{
			if(j)
				text += (random.chance(70) ? " + " : " - ");
			text += terms[i];
			if(random.chance(60))
				text += " * "+std::to_string(2+random.below(7));
		}
		statements.push_back(text+";");
	}
	return statements;
}

/** A component as an int: x of a vector, [1].y of a matrix. */
std::string Generator::part_read(const std::string& name, const Linked& v, unsigned part)
{
	std::string text = name;
	if(v.columns>1)
		text += "["+std::to_string(part/v.rows)+"]";
	if(v.rows>1)
		text += (random.chance(60) ? "."+std::string(1, components[part%v.rows]) : "["+std::to_string(part%v.rows)+"]");
	return (v.base=='i' ? text : "int("+text+")");
}

/** A component of the value worked on whole, naming no type. */
std::string Generator::whole_read(const std::string& name, const Linked& v)
{
	unsigned part = random.below(n_parts(v));
	std::string column = std::to_string(part/v.rows), row = std::to_string(part%v.rows);
	std::string at = (v.columns>1 ? "["+column+"]" : std::string())+"["+row+"]";
	if(v.columns>1)
	{
		unsigned form = random.below(3);
		if(form==0 && v.columns==v.rows)
			return "int(("+name+" * "+name+")"+at+")";
		if(form<2)
			return "int(transpose("+name+")["+row+"]["+column+"])";
		return "int(("+name+" + "+name+")"+at+")";
	}
	if(v.base=='u')
		return "int(("+name+(random.chance(50) ? " * 3u)" : " >> 1u)")+at+")";
	std::string scaled = "("+name+" * "+std::to_string(2+random.below(6))+(v.base=='f' ? ".0)" : ")")+at;
	return (v.base=='f' ? "int("+scaled+")" : scaled);
}

} // namespace Generation
} // namespace QorTest
