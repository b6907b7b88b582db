// The stage shapes of the random modules: a fragment stage that discards
// between buffer stores, and a geometry stage that emits points from helpers
// and loops with outputs assigned between them.
#include <algorithm>
#include <utility>
#include "tests/gl/sl/random_module_generator.h"

namespace QorTest {
namespace Generation {

namespace {

/** What stores a fragment's word of st gets.  Mesa 22.3 drops a store that
a later one to the same word overwrites in one block, even when a discard
that fires sits between them.  So stores of a word are guarded (each alone
in a block), save one in main's outermost block (MARKED, then CLOSED) or
those of loops whose bounds Mesa cannot see (LOOPED). */
enum WordUse
{
	UNUSED,
	MARKED,
	CLOSED,
	LOOPED
};

const unsigned stage_words = 32;
const unsigned words_per_point = 4;

}

Generator::SwappedDraws::SwappedDraws(Generator& g, Random Generator::*s, bool Generator::*i):
	generator(g),
	stream(s),
	in(i),
	swapped(!(g.*i))
{
	if(swapped)
	{
		std::swap(generator.random, generator.*stream);
		generator.*in = true;
	}
}

Generator::SwappedDraws::~SwappedDraws()
{
	if(swapped)
	{
		std::swap(generator.random, generator.*stream);
		generator.*in = false;
	}
}

void Generator::choose_kind()
{
	unsigned n = 1+options.fragment_stage+options.geometry_stage;
	if(n==1)
		return;
	unsigned pick = staged.below(n);
	if(pick==0)
		return;
	kind = (pick==1 && options.fragment_stage ? FRAGMENT : GEOMETRY);
	// Interface locations one apart, which a per-vertex array must not make overlap.
	second_input = paired.chance(50);
	if(kind==FRAGMENT)
	{
		// One fragment's words are variables, whose stores the optimiser may remove.
		n_fragments = (staged.chance(65) ? 1 : 2+staged.below(3));
		/* A call that stores to the buffer keeps what main stored before it
		anyway, and so hides whether the optimiser takes a call that may
		discard for an exit: most modules store in main alone. */
		helper_stores = staged.chance(30);
		/* A discard or a call that may discard between a store and a later
		one of the same word keeps the first whatever the optimiser takes
		the other for: some modules discard only in main, some only in the
		helpers. */
		unsigned places = staged.below(10);
		main_discards = (places<7);
		helper_discards = (places>=3);
		word_uses.assign(stage_words/n_fragments, UNUSED);
		return;
	}
	n_inputs = (staged.chance(50) ? 1 : 3);
	// A pixel's words hold every output.
	unsigned n_outputs = 2+staged.below(2), size = 0;
	for(unsigned i=0; i<n_outputs; ++i)
	{
		bool fits = size+2+(n_outputs-i-1)<=words_per_point;
		Type t = (fits && staged.chance(50) ? IVEC2 : INT);
		outputs.push_back({ "o"+std::to_string(i), t });
		size += vector_size(t);
	}
}

/** The buffer and pixel() for every stage, a vertex stage that hands an int
on, and the head of the stage that holds the module's main. */
void Generator::stage_header()
{
	bool fragment = (kind==FRAGMENT);
	out = "// draw: "+(fragment ? "points "+std::to_string(n_fragments) : n_inputs==3 ? "triangles 3" : "points 1")+"\n";
	/* The fragment stage works on copies: it stores only where placed with
	care, and its calls read nothing of the buffer, which would keep every
	store made before them. */
	out += std::string("layout(std430, binding=0) buffer Data { ")+(fragment ? "int ib[8]; float fb[4]; uint ub[4]; int rb[32];"
		: "int ia[8]; float fa[4]; uint ua[4]; int r[32];");
	// A store to an element overwrites nothing to the optimiser: one fragment's words are variables.
	if(fragment && n_fragments==1)
	{
		for(unsigned w=0; w<stage_words; ++w)
			out += (w%8 ? " int " : "\n  int ")+word(w)+";";
		out += "\n};\n";
	}
	else
		out += " int st["+std::to_string(stage_words)+"]; };\n";
	out += "vec4 pixel(int i) { return vec4((float(i)+0.5)/"+std::to_string(random_module_width/2)+".0-1.0, 0.0, 0.5, 1.0); }\n";
	for(const Interface* face: { &from_vertex, &to_fragment })
		if(std::any_of(face->members.begin(), face->members.end(), [](const Linked& m){ return m.structure; }))
		{
			out += "struct LB { int x; ivec2 y; };\n";
			break;
		}
	out += "#pragma QOR stage(vertex)\n"
		"layout(location=0) flat out int vk;\n"
		+std::string(second_input ? "layout(location=1) flat out int vj;\n" : "")
		+interface_declarations(from_vertex, false, false)
		+"void main()\n"
		"{\n"
		"  gl_Position = pixel(gl_VertexID);\n"
		"  vk = gl_VertexID * "+std::to_string(3+staged.below(5))+" + "+(fragment ? "ib[" : "ia[")+std::to_string(staged.below(8))+"];\n";
	if(second_input)
		out += "  vj = gl_VertexID * "+std::to_string(2+paired.below(7))+" - "+(fragment ? "ib[" : "ia[")+std::to_string(paired.below(8))+"];\n";
	out += vertex_assignments()+"}\n";
	if(fragment)
	{
		out += "#pragma QOR stage(fragment)\n"
			"layout(location=0) flat in int vk;\n"
			+std::string(second_input ? "layout(location=1) flat in int vj;\n" : "")
			+interface_declarations(from_vertex, true, false)
			+"int ia[8];\n"
			"float fa[4];\n"
			"uint ua[4];\n"
			"int r[32];\n"
			"int px;\n";
		return;
	}
	out += "#pragma QOR stage(geometry)\n"+std::string(n_inputs==3 ? "layout(triangles) in;\n" : "layout(points) in;\n")
		+"layout(points, max_vertices=";
	max_vertices_at = out.size();
	out += ") out;\n"
		"layout(location=0) flat in int vk[];\n";
	if(second_input)
		out += "layout(location=1) flat in int vj[];\n";
	out += interface_declarations(from_vertex, true, true);
	for(unsigned i=0; i<outputs.size(); ++i)
		out += "layout(location="+std::to_string(i)+") flat out "+type_names[outputs[i].type]+" "+outputs[i].name+";\n";
	out += interface_declarations(to_fragment, false, false);
	out += handed_output();
	out += "int nv;\n";
}

/** The stage's inputs, which the generated code reads like globals. */
void Generator::stage_variables()
{
	if(kind==FRAGMENT)
	{
		globals.push_back({ "vk", INT, false });
		globals.push_back({ "px", INT, false });
		if(second_input)
			globals.push_back({ "vj", INT, false });
	}
	else if(kind==GEOMETRY)
		for(unsigned i=0; i<n_inputs; ++i)
		{
			globals.push_back({ "vk["+std::to_string(i)+"]", INT, false });
			if(second_input)
				globals.push_back({ "vj["+std::to_string(i)+"]", INT, false });
		}
}

void Generator::stage_prologue()
{
	if(kind==GEOMETRY)
	{
		line("nv = 0;");
		assigned_outputs = 0;
		for(const std::string& l: interface_reads(from_vertex, n_inputs, false))
			line(l);
	}
	if(kind!=FRAGMENT)
		return;
	line("px = int(gl_FragCoord.x);");
	line("for(int k = 0; k < 32; k++)");
	line("{");
	line("  r[k] = k;");
	line("  if(k < 8)");
	line("    ia[k] = ib[k];");
	line("  if(k < 4)");
	line("  {");
	line("    fa[k] = fb[k];");
	line("    ua[k] = ub[k];");
	line("  }");
	line("}");
	for(const std::string& l: interface_reads(from_vertex, 0, false))
		line(l);
}

void Generator::main_statements(unsigned count, unsigned depth)
{
	if(kind==COMPUTE)
	{
		statements(count, depth);
		return;
	}
	if(kind==FRAGMENT)
	{
		/* Stores before whatever may discard, and main's last stores of
		the words stored before, past every discard. */
		{
			StagedDraws draws(*this);
			for(unsigned i=0, n=1+random.below(2); i<n; ++i)
				mark();
		}
		statements(count, depth);
		StagedDraws draws(*this);
		for(unsigned w=0; w<word_uses.size(); ++w)
			if(word_uses[w]==MARKED)
				close_word(w);
		return;
	}
	for(unsigned i=0; i<count; ++i)
	{
		if(staged.chance(50))
		{
			StagedDraws draws(*this);
			n_emitted += emission(random_module_width-n_emitted, true);
		}
		statement(depth);
	}
}

/** The fragment stage's copies go to the buffer, each fragment's to words
of its own; the geometry stage emits what it has left. */
void Generator::stage_epilogue()
{
	if(kind==GEOMETRY)
	{
		StagedDraws draws(*this);
		if(random.chance(40))
			n_emitted += emission(random_module_width-n_emitted, false);
		if(n_emitted==0)
		{
			emit_vertex();
			n_emitted = 1;
		}
		// For no vertex.
		if(random.chance(30))
			assign_output(random.below(outputs.size()));
		return;
	}
	if(kind!=FRAGMENT)
		return;
	if(n_fragments==1)
	{
		line("for(int k = 0; k < 32; k++)");
		line("{");
		line("  rb[k] = r[k];");
		line("  if(k < 8)");
		line("    ib[k] = ia[k];");
		line("}");
		return;
	}
	std::string n = std::to_string(word_uses.size());
	line("for(int k = 0; k < "+n+"; k++)");
	line("{");
	line("  int h = ia[k & 7];");
	line("  for(int j = k; j < 32; j += "+n+")");
	line("    h = h * 31 + r[j];");
	line("  rb[px * "+n+" + k] = h;");
	line("}");
}

/** The geometry stage's max_vertices, and a fragment stage that writes each
point's outputs to its pixel's words of st. */
void Generator::stage_end()
{
	if(kind!=GEOMETRY)
		return;
	out.insert(max_vertices_at, std::to_string(n_emitted));
	out += "#pragma QOR stage(fragment)\n";
	for(unsigned i=0; i<outputs.size(); ++i)
		out += "layout(location="+std::to_string(i)+") flat in "+type_names[outputs[i].type]+" "+outputs[i].name+";\n";
	out += interface_declarations(to_fragment, true, false);
	out += interface_declarations(handed, true, false);
	out += "void main()\n"
		"{\n"
		"  int p = int(gl_FragCoord.x) * "+std::to_string(words_per_point)+";\n";
	unsigned at = 0;
	auto put = [&](const std::string& value){
		out += "  st[p"+(at ? " + "+std::to_string(at) : std::string())+"] = "+value+";\n";
		++at;
	};
	for(const Output& o: outputs)
		if(o.type==IVEC2)
		{
			put(o.name+".x");
			put(o.name+".y");
		}
		else
			put(o.name);
	for(const Interface* face: { &to_fragment, &handed })
		for(const std::string& l: interface_reads(*face, 0, true))
			out += "  "+l+"\n";
	out += "}\n";
}

/** Maybe a buffer store, a discard, main's last store of a word, or a loop
that discards; written before a generated statement.  Mostly in main's
outermost block, where the optimiser sees a store, what may discard, and a
later store of the same word one after the other. */
void Generator::fragment_statement(unsigned depth)
{
	bool outermost = in_main && scopes.size()==1;
	bool stores = in_main || helper_stores;
	bool discards = (in_main ? main_discards : helper_discards);
	if((!stores && !discards) || !stage_draws().chance(outermost ? 35 : 10))
		return;
	StagedDraws draws(*this);
	std::vector<unsigned> marked;
	for(unsigned w=0; w<word_uses.size(); ++w)
		if(word_uses[w]==MARKED)
			marked.push_back(w);
	if(outermost && !marked.empty() && random.chance(25))
	{
		close_word(marked[random.below(marked.size())]);
		return;
	}
	unsigned choice = random.below(20);
	if(choice>=15 && loop_depth<max_loop_depth && (discards || !discarders.empty()))
		discarding_loop(depth);
	else if(choice>=(outermost ? 8 : 4) && discards)
	{
		if(outermost && random.chance(50))
			mark();
		discard(std::string(), false);
	}
	else if(stores)
		mark();
}

std::string Generator::word(unsigned w) const
{
	if(n_fragments==1)
		return "st"+std::to_string(w);
	return "st[px * "+std::to_string(word_uses.size())+" + "+std::to_string(w)+"]";
}

/** A store of a value without calls, which might discard before it; the
guard is always true, but not to anyone who reads the text. */
void Generator::store(unsigned w, bool guarded)
{
	unsigned saved_calls = calls_left;
	calls_left = 0;
	std::string text = word(w)+" = ("+int_expression(1)+") * 64 + "+std::to_string(n_sites++)+";";
	calls_left = saved_calls;
	if(guarded)
	{
		line("if(gl_FragCoord.y > 0.0)");
		++indent;
	}
	line(text);
	if(guarded)
		--indent;
}

/** Main's store of a word that guarded stores wrote, in its outermost block:
what those stored is read only by the discards between. */
void Generator::close_word(unsigned w)
{
	store(w, false);
	word_uses[w] = CLOSED;
}

void Generator::mark()
{
	unsigned w = n_sites%word_uses.size();
	store(w, true);
	if(word_uses[w]==UNUSED)
		word_uses[w] = MARKED;
}

/** if(...) discard; firing on about one test in eight, on some fragments
and not on others; with a counter, on one of the first four rounds of a
loop. */
void Generator::discard(const std::string& value, bool counter)
{
	unsigned saved_calls = calls_left;
	calls_left = 0;
	std::string v = (value.empty() || counter ? int_expression(1) : value);
	calls_left = saved_calls;
	std::string mask = (counter ? "3" : "7");
	std::string mixed;
	// Of several fragments, some discard there and some do not.
	switch(random.below(n_fragments>1 ? 2 : 3))
	{
	case 0: mixed = "((("+v+") ^ px) & "+mask+")"; break;
	case 1: mixed = "((("+v+") + vk) & "+mask+")"; break;
	default: mixed = "(("+v+") & "+mask+")"; break;
	}
	if(counter)
		line("if("+value+" == "+mixed+")");
	else
		line("if("+mixed+" == "+std::to_string(random.below(8))+")");
	++indent;
	line("discard;");
	--indent;
}

/** A loop that may discard on some round, and stores a word without a guard
after that, which the next round and maybe a store after the loop overwrite:
a round's store is read only by the discard of a later one.  Its bound is
data that Mesa cannot see: unrolled, it drops the rounds' stores itself. */
void Generator::discarding_loop(unsigned depth)
{
	/* Mesa drops a store that a later one of the same word in its block
	overwrites past a discard that fires, in a loop's body through SPIR-V
	alone: no store without a guard takes a word that a store after a loop
	took earlier in its block (nor in an earlier block of its depth, which
	after_loops does not tell apart). */
	std::size_t outer = scopes.size(), first = after_loops.size();
	auto keep_off = [this](std::vector<unsigned>& words, std::size_t block, std::size_t from)
	{
		for(std::size_t i=from; i<after_loops.size(); ++i)
			if(after_loops[i].first==block)
				words.erase(std::remove(words.begin(), words.end(), after_loops[i].second), words.end());
	};
	std::vector<unsigned> free;
	for(unsigned w=0; w<word_uses.size(); ++w)
		if(word_uses[w]==UNUSED || word_uses[w]==LOOPED)
			free.push_back(w);
	keep_off(free, outer, 0);
	std::string counter = new_name("i");
	line("for(int "+counter+" = 0; "+counter+" < (ia["+std::to_string(random.below(8))+"] & 3) + 2; "+counter+"++)");
	line("{");
	++indent;
	scopes.emplace_back();
	scopes.back().push_back({ counter, INT, false });
	++loop_depth;
	unsigned inner = (depth>0 ? depth-1 : 0);
	if(random.chance(50))
		statement(inner);
	if(!discarders.empty() && (random.chance(50) || !(in_main ? main_discards : helper_discards)))
	{
		const Function& f = discarders[random.below(discarders.size())];
		line(f.name+"("+counter+(random.chance(50) ? std::string() : " + "+int_leaf())+");");
		writes.insert(f.writes.begin(), f.writes.end());
	}
	else
		discard(counter, true);
	int looped = -1;
	keep_off(free, outer+1, first);
	if(!free.empty() && (in_main || helper_stores))
	{
		looped = free[random.below(free.size())];
		store(looped, false);
		word_uses[looped] = LOOPED;
	}
	else if(in_main || helper_stores)
		mark();
	if(random.chance(40))
		statement(inner);
	--loop_depth;
	scopes.pop_back();
	after_loops.resize(first);
	--indent;
	line("}");
	if(looped>=0 && random.chance(80))
	{
		store(looped, false);
		after_loops.push_back({ outer, unsigned(looped) });
	}
}

/** int f(int p): stores, then discards under a condition on p, maybe in a
loop; the generated code calls it like any helper. */
void Generator::discarding_helper()
{
	StagedDraws draws(*this);
	Function f;
	f.name = new_name("f");
	f.params.push_back({ INT, VALUE });
	std::string param = new_name("p");
	const unsigned helper_calls = 2;
	open_helper("int "+f.name+"(int "+param+")", helper_calls);
	scopes.emplace_back();
	scopes.back().push_back({ param, INT, true });
	if(random.chance(50))
		statement(1);
	if(helper_stores && random.chance(40))
		mark();
	if(random.chance(30))
		discarding_loop(1);
	else
		discard(param, false);
	if(helper_stores && random.chance(40))
		mark();
	line("return "+int_expression(1)+";");
	close_helper(f, helper_calls);
	functions.push_back(f);
	discarders.push_back(f);
}

void Generator::assign_output(unsigned o, bool whole)
{
	const Output& put = outputs[o];
	bool known = !whole && (assigned_outputs&(1u<<o));
	if(put.type==INT)
		line(put.name+(known && random.chance(40) ? " += " : " = ")+int_expression(1+random.below(2))+";");
	else if(known && random.chance(40))
		line(put.name+(random.chance(50) ? ".x" : ".y")+" = "+int_expression(1)+";");
	else if(random.chance(30))
	{
		line(put.name+".x = "+int_expression(1)+";");
		line(put.name+".y = "+int_expression(1)+";");
	}
	else
		line(put.name+" = "+vector_expression(IVEC2, 1)+";");
	assigned_outputs |= 1u<<o;
}

/** Outputs are undefined after a vertex until assigned again. */
void Generator::assign_missing(unsigned needed)
{
	for(unsigned o=0; o<outputs.size(); ++o)
		if((needed&~assigned_outputs)&(1u<<o))
			assign_output(o);
}

/** Each vertex on a pixel of its own, in the order emitted. */
void Generator::emit_vertex()
{
	assign_missing((1u<<outputs.size())-1);
	assign_linked();
	if(!handed.members.empty())
		hand_on();
	if(random.chance(50))
		line("gl_Position = pixel(nv++);");
	else
	{
		line("gl_Position = pixel(nv);");
		line("nv++;");
	}
	line("EmitVertex();");
	assigned_outputs = 0;
}

unsigned Generator::call_emitter(const Emitter& e)
{
	assign_missing(e.requires);
	std::vector<Function> only = { e.function };
	calls_left += e.function.cost;
	std::string text;
	call(1, text, &only);
	line(text+";");
	assigned_outputs = e.leaves;
	return e.emits;
}

/** Outputs assigned, a vertex emitted, a helper that emits called, or a loop
of those; returns the most vertices it emits, which stay within budget. */
unsigned Generator::emission(unsigned budget, bool loops)
{
	std::vector<const Emitter*> callable;
	for(const Emitter& e: emitters)
		if(e.emits<=budget)
			callable.push_back(&e);
	unsigned choice = random.below(10);
	if(budget==0 || choice<3)
	{
		for(unsigned i=0, n=1+random.below(2); i<n; ++i)
			assign_output(random.below(outputs.size()));
		return 0;
	}
	if(loops && budget>=2 && choice>=8)
		return emitting_loop(budget);
	if(!callable.empty() && choice>=5)
		return call_emitter(*callable[random.below(callable.size())]);
	emit_vertex();
	return 1;
}

/** A loop of two or three rounds, each with one vertex, directly or through
a helper; some outputs are assigned after the vertex, for the next round's. */
unsigned Generator::emitting_loop(unsigned budget)
{
	std::vector<const Emitter*> callable;
	for(const Emitter& e: emitters)
		if(e.emits*2<=budget)
			callable.push_back(&e);
	const Emitter* inner = (!callable.empty() && random.chance(60) ? callable[random.below(callable.size())] : nullptr);
	unsigned each = (inner ? inner->emits : 1);
	unsigned rounds = (each*3<=budget && random.chance(50) ? 3 : 2);
	/* Assigned before the loop and after each vertex, and read by the next
	round's vertex alone: mostly what the helper does not assign itself. */
	unsigned all = (1u<<outputs.size())-1;
	unsigned kept = random.below(all+1)&(inner && random.chance(70) ? inner->requires : all);
	assign_missing(kept);
	std::string counter = new_name(inner ? "i" : "w");
	std::string bound = "("+int_leaf()+" & 1) + "+std::to_string(rounds-1);
	bool as_while = random.chance(30);
	if(as_while)
	{
		// The counter steps in the condition, which a continue does not skip.
		line("int "+counter+" = 0;");
		line("while("+counter+"++ < "+bound+")");
		scopes.back().push_back({ counter, INT, false });
	}
	else
		line("for(int "+counter+" = 0; "+counter+" < "+bound+"; "+counter+"++)");
	line("{");
	++indent;
	scopes.emplace_back();
	if(!as_while)
		scopes.back().push_back({ counter, INT, false });
	++loop_depth;
	unsigned entry = assigned_outputs&kept;
	assigned_outputs = entry;
	// Generated code only before the vertex: a break there leaves what the round found.
	bool generated = random.chance(40);
	if(generated)
		statement(1);
	std::vector<unsigned> others;
	for(unsigned o=0; o<outputs.size(); ++o)
		if(!(kept&(1u<<o)))
			others.push_back(o);
	if(!others.empty() && random.chance(50))
		assign_output(others[random.below(others.size())]);
	if(inner)
		call_emitter(*inner);
	else
		emit_vertex();
	for(unsigned o=0; o<outputs.size(); ++o)
		if(kept&(1u<<o))
			assign_output(o);
	--loop_depth;
	scopes.pop_back();
	--indent;
	line("}");
	if(generated)
		assigned_outputs = entry;
	// What the last round assigned for the next is left for no vertex.
	else if(kept && random.chance(50))
		for(unsigned o=0; o<outputs.size(); ++o)
			if(kept&(1u<<o) && random.chance(70))
				assign_output(o, true);
	return each*rounds;
}

/** void e(int...): vertices and outputs, in loops too; what it needs
assigned and what it leaves assigned are the caller's to know. */
void Generator::emitting_helper(unsigned budget)
{
	StagedDraws draws(*this);
	Emitter e;
	Function& f = e.function;
	f.name = new_name("e");
	f.is_void = true;
	std::string signature = "void "+f.name+"(";
	scopes.emplace_back();
	for(unsigned i=0, n=1+random.below(2); i<n; ++i)
	{
		std::string name = new_name("p");
		signature += (i ? ", int " : "int ")+name;
		f.params.push_back({ INT, VALUE });
		scopes.back().push_back({ name, INT, true });
	}
	const unsigned helper_calls = 4;
	open_helper(signature+")", helper_calls);
	in_void = true;
	no_returns = true;
	e.requires = random.below(1u<<outputs.size());
	assigned_outputs = e.requires;
	for(unsigned i=0, n=1+random.below(3); i<n; ++i)
	{
		if(random.chance(30))
			statement(1);
		e.emits += emission(budget-e.emits, true);
	}
	if(e.emits==0)
	{
		emit_vertex();
		e.emits = 1;
	}
	e.leaves = assigned_outputs;
	no_returns = false;
	in_void = false;
	close_helper(f, helper_calls);
	emitters.push_back(e);
}

} // namespace Generation
} // namespace QorTest
