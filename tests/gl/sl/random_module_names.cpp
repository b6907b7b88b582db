// The scoping names of the random compute modules: locals and parameters
// named like helpers, built-in functions, structs, globals and the parts the
// optimiser splits a global into, each where GLSL lets the name hide the other.
#include <utility>
#include "tests/gl/sl/random_module_generator.h"

namespace QorTest {
namespace Generation {

namespace {

/** Built-in functions the generator never calls; min and max it calls only
where no variable hides them. */
const char* const builtin_names[] = { "abs", "clamp", "sign", "mix", "min", "max" };

const char* const members[] = { "x", "y" };

}

bool Generator::hidden(const std::string& name) const
{
	for(const std::vector<Variable>& s: scopes)
		for(const Variable& v: s)
			if(v.name==name)
				return true;
	return false;
}

std::string Generator::scoping_name(bool parameter)
{
	std::vector<std::string> names;
	for(const std::vector<Function>* list: { &functions, &void_functions })
		for(const Function& f: *list)
			names.push_back(f.name);
	// Main's last statements call min.
	bool outermost_main = in_main && scopes.size()==1;
	for(const std::string b: builtin_names)
		if(!outermost_main || (b!="min" && b!="max"))
			names.push_back(b);
	for(const Variable& g: globals)
	{
		if(!g.writable)
			continue;
		if(!in_main)
			names.push_back(g.name);
		if(g.type==ARRAY)
			names.push_back(g.name+"_"+std::to_string(random.below(4)));
		else if(g.type==P_STRUCT)
			names.push_back(g.name+"_"+members[random.below(2)]);
		else if(g.type==Q_STRUCT)
			names.push_back(g.name+(random.chance(50) ? "_v" : random.chance(50) ? "_a" : "_p"));
	}
	if(split_globals)
	{
		names.push_back("ga_"+std::to_string(random.below(2)));
		names.push_back(std::string("gq_")+members[random.below(2)]);
		if(!in_main)
		{
			names.push_back("ga");
			names.push_back("gq");
		}
	}
	for(unsigned tries=0; tries<4 && !names.empty(); ++tries)
	{
		const std::string& name = names[random.below(names.size())];
		// A parameter's name is checked against the others by the caller.
		if(!hidden(name) || parameter)
			return name;
	}
	return std::string();
}

bool Generator::scoping_statement(unsigned depth)
{
	unsigned saved_calls = calls_left;
	bool written = false;
	switch(random.below(3))
	{
	case 0:
		calls_left = 0;
		struct_named_local();
		written = true;
		break;
	case 1:
		calls_left = 0;
		written = split_part_statements();
		break;
	default:
		return constant_true_if(depth);
	}
	calls_left = saved_calls;
	return written;
}

/** int P hides the struct P in the body of an if, whose statements start
with it; no constructor of P is written there. */
void Generator::struct_named_local()
{
	std::string name = (random.chance(50) ? "P" : "Q");
	bool array = random.chance(35);
	std::string slot = "ia["+std::to_string(random.below(8))+"]";
	// Our language takes a block only as the body of a statement.
	line("if("+bool_expression(1)+")");
	line("{");
	++indent;
	scopes.emplace_back();
	auto at = [&](){ return array ? name+"["+std::to_string(random.below(2))+"]" : name; };
	if(array)
	{
		// A stand-in that nothing reads, so that nothing constructs the struct.
		scopes.back().push_back({ name, BOOL, false });
		line("int "+name+"[2];");
		line(name+"[0] = "+target_value(name, INT, 1)+";");
		line(name+"[1] = "+target_value(name, INT, 1)+";");
	}
	else
	{
		scopes.back().push_back({ name, BOOL, false });
		line("int "+name+" = "+target_value(name, INT, 1)+";");
		scopes.back().back() = { name, INT, true };
	}
	for(unsigned i=0, n=2+random.below(3); i<n; ++i)
		switch(random.below(5))
		{
		case 0: line(at()+" = "+at()+" * "+std::to_string(2+random.below(5))+" + "+target_value(name, INT, 1)+";"); break;
		case 1: line(at()+" += "+std::to_string(1+random.below(9))+";"); break;
		case 2: line(at()+(random.chance(50) ? "++;" : "--;")); break;
		case 3: line(at()+" -= "+target_value(name, INT, 1)+";"); break;
		default: line(at()+" = "+target_value(name, INT, 1)+";"); break;
		}
	line(slot+" += "+(array ? name+"[0] + "+name+"[1] * 3" : name)+";");
	writes.insert("ia");
	scopes.pop_back();
	--indent;
	line("}");
}

/** Locals named like the parts of ga and gq beside reads and writes of
those with constant subscripts. */
bool Generator::split_part_statements()
{
	if(!split_globals || hidden("ga") || hidden("gq"))
		return false;
	bool of_array = random.chance(50);
	std::string part = (of_array ? std::to_string(random.below(2)) : std::string(members[random.below(2)]));
	std::string other = (of_array ? std::to_string(random.below(2)) : std::string(members[random.below(2)]));
	std::string whole = (of_array ? "ga" : "gq");
	auto member = [&](const std::string& p){ return of_array ? "ga["+p+"]" : "gq."+p; };
	std::string local = whole+"_"+part;
	if(!hidden(local) && random.chance(75))
	{
		scopes.back().push_back({ local, BOOL, false });
		line("int "+local+" = "+member(other)+" * "+std::to_string(2+random.below(5))+" + "+target_value(local, INT, 1)+";");
		scopes.back().back() = { local, INT, true };
		if(random.chance(50))
			line(member(part)+" += "+local+";");
		else
			line(member(part)+" = "+local+" - "+member(other)+";");
	}
	else
		line(member(part)+(random.chance(50) ? " = " : " += ")+target_value(whole, INT, 1)+";");
	writes.insert(whole);
	if(random.chance(50))
	{
		line("ia["+std::to_string(random.below(8))+"] += "+member(other)+" * "+std::to_string(2+random.below(5))+" + "
			+(of_array ? "gq." : "ga[")+(of_array ? members[random.below(2)] : std::to_string(random.below(2))+"]")+";");
		writes.insert("ia");
	}
	return true;
}

/** if(36 != 29) { int f = ...; } with f a helper called after the if:
folding the condition must not bring the local into the helper's call. */
bool Generator::constant_true_if(unsigned depth)
{
	std::vector<Function> callable;
	for(const Function& f: functions)
		if(f.cost<=calls_left && !hidden(f.name))
			callable.push_back(f);
	if(callable.empty())
		return false;
	std::vector<Function> only = { callable[random.below(callable.size())] };
	const std::string& name = only[0].name;
	unsigned a = random.below(64), b = (a+1+random.below(60))%64;
	switch(random.below(4))
	{
	case 0: line("if("+std::to_string(a)+" != "+std::to_string(b)+")"); break;
	case 1: line("if("+std::to_string(a+64)+" > "+std::to_string(b)+")"); break;
	case 2: line("if(!false)"); break;
	default: line("if(true)"); break;
	}
	line("{");
	++indent;
	scopes.emplace_back();
	Type t = (random.chance(70) ? INT : IVEC2);
	scopes.back().push_back({ name, BOOL, false });
	line(declarator(t, name)+" = "+expression(t, 1)+";");
	scopes.back().back() = { name, t, true };
	if(depth>0 && random.chance(50))
		statement(0);
	line("ia["+std::to_string(random.below(8))+"] += "+read_path(scopes.back().front(), INT)+";");
	writes.insert("ia");
	scopes.pop_back();
	--indent;
	line("}");
	std::string text;
	if(!call(1, text, &only))
		return true;
	std::string result = new_name("l");
	line("int "+result+" = "+text+";");
	scopes.back().push_back({ result, INT, true });
	return true;
}

} // namespace Generation
} // namespace QorTest
